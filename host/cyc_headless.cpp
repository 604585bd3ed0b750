// Headless runner, capture outputs and test-ROM reports.
//
// Sections: capture helpers (WAV, frame log, PNG names, presented picture);
// test-ROM page table, spam harness, accuracy harness and report; the run
// (before the loop, the loop, after the loop).
#include "host/cyc_headless.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cart/cyc_barcode.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cover.h"
#include "core/cyc_cpu.h"
#include "core/cyc_dump.h"
#include "core/cyc_event.h"
#include "core/fds/cyc_fds.h"
#include "core/cyc_hash.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_disk_action_state.h"
#include "host/cyc_audio.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "host/cyc_png.h"
#include "host/cyc_present.h"
#include "host/cyc_runtime.h"
#include "host/cyc_script.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/cyc_state.h"
#include "platform/cyc_os.h"

// ---- capture helpers -----------------------------------------------------------

static void put_u16(u8* p, u32 v) {
  // Stores the low byte first whatever the host's byte order: 0x1234 gives 34 12. Bits above 16
  // are dropped.
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}
static void put_u32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}

// Called twice on one stream: with 0 samples before the loop to reserve the 44 bytes, and with the
// real count once it is known. For mono 16-bit audio, 48,000 samples give a data size of 96,000
// and a RIFF size of 96,036, which leaves out the first 8 bytes.
bool cyc_capture_write_wav_header(FILE* f, u32 rate, u32 samples) {
  u8 h[44];
  memcpy(h, "RIFF", 4);
  put_u32(h + 4, 36 + 2 * samples);
  memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);
  put_u16(h + 22, 1);
  put_u32(h + 24, rate);
  put_u32(h + 28, 2 * rate);
  put_u16(h + 32, 2);
  put_u16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  put_u32(h + 40, 2 * samples);
  bool ok = fseek(f, 0, SEEK_SET) == 0;
  ok = ok && fwrite(h, 1, sizeof h, f) == sizeof h;
  ok = fseek(f, 0, SEEK_END) == 0 && ok;
  return ok && !ferror(f);
}

// One record is a 68-byte head (frame, 64-bit cycle count low half first, block sizes, palette)
// and then the blocks: OAM, CPU RAM, CIRAM, cartridge RAM, CHR RAM, picture, disk audio. Cartridge
// RAM, CHR RAM and disk audio are left out when their size is 0, so a reader must go by the sizes
// in the head; OAM is a fixed 256 bytes. Write errors are not returned; they stay on the stream,
// where `failed_output` and `close_output` find them.
void cyc_capture_write_frame_record(FILE* f, u32 frame) {
  const CycCart& c = g_cyc_cart;
  u32 ciram = c.info.four_screen ? 4096 : 2048;
  u32 cart_ram = c.ram_present ? c.prg_ram_size : 0;
  u32 chr_ram = c.chr_ram_size;
  u32 disk_audio = c.mapper == 20 ? CYC_FDS_AUDIO_SNAPSHOT : 0;
  u8 h[68];
  put_u32(h + 0, frame);
  put_u32(h + 4, (u32)g_cyc_hw.cycles);
  put_u32(h + 8, (u32)(g_cyc_hw.cycles >> 32));
  put_u32(h + 12, 2048);
  put_u32(h + 16, ciram);
  put_u32(h + 20, cart_ram);
  put_u32(h + 24, chr_ram);
  put_u32(h + 28, (u32)sizeof g_cyc_picture);
  put_u32(h + 32, disk_audio);
  memcpy(h + 36, g_cyc_ppu.palette, 32);
  fwrite(h, 1, sizeof h, f);
  fwrite(g_cyc_ppu.oam, 1, 256, f);
  fwrite(g_cyc_hw.ram, 1, 2048, f);
  fwrite(g_cyc_ppu.ciram, 1, ciram, f);
  if (cart_ram) fwrite(c.ram, 1, cart_ram, f);
  if (chr_ram) fwrite(c.chr + c.chr_ram_offset, 1, chr_ram, f);
  // The picture as little-endian u16 values.
  static u8 pic[sizeof g_cyc_picture];
  for (size_t i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) put_u16(pic + 2 * i, g_cyc_picture[i]);
  fwrite(pic, 1, sizeof pic, f);
  if (disk_audio) {
    u8 snap[CYC_FDS_AUDIO_SNAPSHOT];
    fwrite(snap, 1, cyc_fds_audio_snapshot(snap), f);
  }
}

// Puts the frame number before the extension: "out/a.png" at frame 7 gives "out/a_00007.png", and
// "out.d/a" gives "out.d/a_00007.png", since a dot counts only in the last path part. False when
// the result was cut to `size`.
bool cyc_capture_numbered_path(const char* path, long frame, char* out, size_t size) {
  const char* slash = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  if (back && (!slash || back > slash)) slash = back;
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  int stem = dot ? (int)(dot - path) : (int)strlen(path);
  int n = snprintf(out, size, "%.*s_%05ld%s", stem, path, frame, dot ? dot : ".png");
  return n >= 0 && (size_t)n < size;
}

// Takes the game's picture when its slot returns one with both sides in 1..8192, else the
// presenter's. The buffer lives on between calls and only grows; `capacity` counts pixels, not
// bytes.
bool cyc_capture_write_present_png(const char* path, long frame, double ms, bool numbered) {
  static u32* buffer = nullptr;
  static size_t capacity = 0;
  const CycGameDesc* g = cyc_game_desc();
  const u32* pic = nullptr;
  i32 w = 0, h = 0;
  if (g && g->picture) {
    if (g->set_subframe) g->set_subframe(g->user_data, 0, 1);
    pic = g->picture(g->user_data, &w, &h);
    if (!pic || w < 1 || w > 8192 || h < 1 || h > 8192) pic = nullptr;
  }
  if (!pic) {
    int pw = 0, ph = 0;
    pic = cyc_present_picture(&pw, &ph);
    w = pw;
    h = ph;
  }
  size_t n = (size_t)w * (size_t)h;
  if (n > capacity) {
    u32* p = (u32*)realloc(buffer, n * sizeof(u32));
    if (!p) {
      fprintf(stderr, "cannot allocate presentation screenshot\n");
      return false;
    }
    buffer = p;
    capacity = n;
  }
  // The disk overlay is drawn into this copy, so the picture owned by the game or the presenter
  // stays as it was.
  memcpy(buffer, pic, n * sizeof(u32));
  CycDiskStatus st;
  if (g_cyc_cart.mapper == 20 && cyc_disk_status(cyc_disk_control(), (u64)ms, &st)) {
    char title[64], body[256];
    cyc_disk_status_text(&st, "DISK", title, body);
    cyc_disk_draw_overlay(buffer, w, h, title, body);
  }
  char name[CYC_CAPTURE_NAME_SIZE];
  bool fits = numbered ? cyc_capture_numbered_path(path, frame, name, sizeof name)
                       : snprintf(name, sizeof name, "%s", path) < (int)sizeof name;
  if (!fits || !cyc_png_write(name, buffer, w, h)) {
    fprintf(stderr, "cannot write %s\n", name);
    return false;
  }
  return true;
}

// ---- test-ROM page table ---------------------------------------------------------

// PRG byte of CPU address `a` (the PRG data repeats through $8000-$FFFF).
static u8 prg_at(const u8* prg, size_t size, u32 a) { return prg[(a - 0x8000u) & (size - 1)]; }

static u16 prg_word(const u8* prg, size_t size, u32 a) {
  return (u16)(prg_at(prg, size, a) | prg_at(prg, size, a + 1) << 8);
}

// Number of pages: (first page pointer - $8100) / 2, bounded so the pointer
// table stays inside the PRG data. A bad first pointer gives none.
static int page_count(const u8* prg, size_t size) {
  // The first page's data is taken to start right behind the pointer table, so its address gives
  // the table's length: $812C means 0x2C / 2 = 22 pages.
  u16 first = prg_word(prg, size, 0x8100);
  if (first < 0x8102) return 0;
  size_t pages = (size_t)(first - 0x8100) / 2;
  size_t room = size > 0x100 ? (size - 0x100) / 2 : 0;
  return (int)(pages < room ? pages : room);
}

// Skips a text terminated by 0xFF from `a`; false when no terminator comes
// within the PRG size (a walk never loops).
static bool skip_text(const u8* prg, size_t size, u32* a, size_t* budget) {
  while (*budget > 0) {
    (*budget)--;
    u8 b = prg_at(prg, size, *a);
    *a = 0x8000u + ((*a + 1 - 0x8000u) & (size - 1));
    if (b == 0xFF) return true;
  }
  return false;
}

// Calls row(name start, address) for every row of `page`; stops when it returns false.
template <typename F>
static void walk_page(const u8* prg, size_t size, int page, F row) {
  // A page is a title, then rows of a name and 4 bytes, of which the first two are the result's
  // address; titles and names end in 0xFF. A 0xFF where a name would start ends the page. One
  // budget of the PRG size covers the whole page, as addresses wrap and would otherwise allow an
  // endless walk.
  u32 a = prg_word(prg, size, 0x8100u + 2u * (u32)page);
  if (a < 0x8000) return;
  size_t budget = size;
  if (!skip_text(prg, size, &a, &budget)) return;
  for (int index = 0; budget > 0; index++) {
    if (prg_at(prg, size, a) == 0xFF) return;  // end of the list
    u32 name = a;
    if (!skip_text(prg, size, &a, &budget)) return;
    u16 addr = prg_word(prg, size, a);
    if (budget < 4) return;
    budget -= 4;
    a = 0x8000u + ((a + 4 - 0x8000u) & (size - 1));
    if (!row(index, name, addr)) return;
  }
}

static bool prg_usable(const u8* prg, size_t size) {
  // The address mask `size - 1` wraps rightly only for a power of two, so 0x8000 passes and 0xC000
  // does not; 0x200 is the least that holds a pointer table at offset 0x100.
  return prg && size >= 0x200 && (size & (size - 1)) == 0;
}

// A text of 1..95 printable characters ending in 0xFF at `a`; moves past it.
static bool table_text(const u8* prg, size_t size, u32* a) {
  for (size_t n = 0; n < 96; n++) {
    u8 b = prg_at(prg, size, *a);
    *a = 0x8000u + ((*a + 1 - 0x8000u) & (size - 1));
    if (b == 0xFF) return n > 0;
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return false;
}

// Stricter than `walk_page`, which only needs terminators: page pointers, texts and result
// addresses must all fit the format, or the ROM is refused. The limits on text length and row
// count also bound the walk, as addresses wrap.
bool cyc_testrom_has_table(const u8* prg, size_t prg_size) {
  if (!prg_usable(prg, prg_size)) return false;
  int pages = page_count(prg, prg_size);
  // The accuracy ROM has a few dozen pages of a few dozen rows at most.
  if (pages < 1 || pages > 64) return false;
  int rows = 0;
  for (int page = 0; page < pages; page++) {
    u32 a = prg_word(prg, prg_size, 0x8100u + 2u * (u32)page);
    if (a < 0x8100u + 2u * (u32)pages) return false;  // below the PRG data, or inside the pointers
    if (!table_text(prg, prg_size, &a)) return false;
    for (int n = 0;; n++) {
      if (prg_at(prg, prg_size, a) == 0xFF) break;
      // Tested after the end mark, so a page of 64 rows passes and a 65th row refuses the ROM.
      if (n >= 64 || !table_text(prg, prg_size, &a)) return false;
      if (prg_word(prg, prg_size, a) >= 0x0800) return false;  // a result lives in CPU RAM
      a = 0x8000u + ((a + 4 - 0x8000u) & (prg_size - 1));
      rows++;
    }
  }
  return rows > 0;
}

u16 cyc_testrom_find_row(const u8* prg, size_t prg_size, int page, int row) {
  if (!prg_usable(prg, prg_size) || page < 0 || row < 0) return 0;
  u16 found = 0;
  walk_page(prg, prg_size, page, [&](int index, u32, u16 addr) {
    if (index == row) {
      found = addr;
      return false;
    }
    return true;
  });
  return found;
}

// ---- spam harness -------------------------------------------------------------------

static u32 xorshift(u32* x) {
  *x ^= *x << 13;
  *x ^= *x >> 17;
  *x ^= *x << 5;
  // A state of 0 would stay 0 for ever, which is why the run seeds the generator with 1 when the
  // given seed is 0.
  return *x;
}

// Call once before each frame with the RAM the last frame left. States 0 to 3 wait on $EC, steer
// to the page, press Down while $16 is 0xFF and then go down to the row; state 4 presses bit 7 at
// random and watches the two results. Steering presses on a random bit too, so the button is also
// let go between presses. The same seed and the same RAM give the same presses.
u8 cyc_testrom_spam_step(CycSpamState* s, FILE* out, const u8* ram) {
  s->counter++;
  u8 pad = 0;
  switch (s->state) {
    case 0:
      if (ram[0xEC] > 9 && s->counter > 30) s->state = 1;
      break;
    case 1:
      if (ram[0x14] != (u8)s->page) pad = (xorshift(&s->rng) & 1) ? CYC_PAD_RIGHT : 0;
      else s->state = 2;
      break;
    case 2:
      if (ram[0x16] == 0xFF) pad = (xorshift(&s->rng) & 1) ? CYC_PAD_DOWN : 0;
      else s->state = 3;
      break;
    case 3:
      if (ram[0x16] < s->row) {
        pad = (xorshift(&s->rng) & 1) ? CYC_PAD_DOWN : 0;
      } else {
        s->state = 4;
        fprintf(out, "spam: page %d row %d, results $%03X and $%03X\n", s->page + 1, s->row, s->addr[0], s->addr[1]);
      }
      break;
    case 4: {
      for (int k = 0; k < 2; k++) {
        u8 v = ram[s->addr[k] & 0x7FF];
        // A result counts once, when the byte leaves 3 for a value other than 0. From 3 to 5 is a
        // pass (bit 0 set); from 3 to 6 is a failure with error 6 >> 2 = 1. The byte staying at 5
        // on later frames counts nothing.
        if (s->last[k] == 3 && v != 3 && v != 0) {
          s->results++;
          if (v & 1) {
            s->passed++;
          } else {
            s->failed++;
            fprintf(out, "frame %ld: row %d FAIL error %u ($%03X=%02X) after %d results\n", (long)s->counter,
                    s->row + k, (unsigned)(v >> 2), s->addr[k], v, s->results);
          }
        }
        s->last[k] = v;
      }
      u32 r = xorshift(&s->rng);
      pad = (u8)((r & 1) << 7);
      // This second draw happens only with the D-pad on, so one seed gives different presses with
      // and without it. Down from the chosen row and Up from elsewhere keep the cursor moving
      // between the two watched rows.
      if (s->dpad) {
        u32 m = xorshift(&s->rng);
        if (m & 1) pad |= ram[0x16] == (u8)s->row ? CYC_PAD_DOWN : CYC_PAD_UP;
      }
      break;
    }
  }
  return pad;
}

// ---- accuracy harness and report ------------------------------------------------------

struct AccState {
  int state;
  int counter;
  int streak;    // frames in a row with $35 = 0 and $EC >= 10
  int waiting;   // frames before the test run started (states 0 to 2)
  bool done;
  bool timeout;
};

// Starts the ROM's run and waits it out: state 0 waits for the menu, 1 holds Start, 2 waits for
// $35 to become 1, 3 waits for the run to end, and 4 lets 121 more frames pass. `done` then ends
// the loop before another frame runs. Call it once a frame, beginning with a zeroed state.
static u8 accuracy_step(AccState* s, const u8* ram) {
  s->counter++;
  u8 pad = 0;
  // Start presses that never start the run would cycle states 1 and 2 for
  // ever: the wait for the menu and for the run shares one time-out.
  if (s->state <= 2 && ++s->waiting > 3600) {
    s->timeout = s->done = true;
    return 0;
  }
  switch (s->state) {
    case 0:
      if (ram[0xEC] >= 10 && s->counter > 30) {
        s->state = 1;
        s->counter = 0;
      } else if (s->counter > 3600) {
        s->timeout = s->done = true;
      }
      break;
    case 1:
      pad = CYC_PAD_START;
      // The fourth call changes state but still returns Start, so the button is held for 4 frames.
      if (s->counter >= 4) {
        s->state = 2;
        s->counter = 0;
      }
      break;
    case 2:
      if (ram[0x35] == 1) {
        s->state = 3;
        s->counter = 0;
        s->streak = 0;
      } else if (s->counter > 120) {
        // After 121 frames without $35 = 1, Start is pressed again. The shared `waiting` count is
        // not reset, so these retries come to an end.
        s->state = 1;
        s->counter = 0;
      }
      break;
    case 3:
      // One frame that breaks the condition starts the count again, so a short idle moment during
      // the run does not pass for its end.
      s->streak = (ram[0x35] == 0 && ram[0xEC] >= 10) ? s->streak + 1 : 0;
      if (s->streak >= 60) {
        s->state = 4;
        s->counter = 0;
      } else if (s->counter > 72000) {
        // 72,000 frames are about 20 minutes at 60 a second. Unlike the time-out before the run,
        // this one still goes through state 4.
        s->timeout = true;
        s->state = 4;
        s->counter = 0;
      }
      break;
    case 4:
      if (s->counter > 120) s->done = true;
      break;
  }
  return pad;
}

// Sorts each counted row by its result byte and prints a line only for failed and not-run rows.
// `total` is the sum of the four other counts. With unusable PRG data only the summary is printed,
// all zeros, which the caller takes for failure through `total`.
CycAccuracyCounts cyc_testrom_accuracy_report(const u8* prg, size_t prg_size, const u8* ram, FILE* out) {
  CycAccuracyCounts c = {};
  if (prg_usable(prg, prg_size)) {
    int pages = page_count(prg, prg_size);
    for (int page = 0; page < pages; page++) {
      walk_page(prg, prg_size, page, [&](int, u32 name, u16 addr) {
        if ((addr >> 8) == 3) return true;
        c.total++;
        u8 v = ram[addr & 0x7FF];
        // 0xFF has bit 0 set, so this test must come before the one for a pass.
        if (v == 0xFF) {
          c.skipped++;
          return true;
        }
        if (v & 1) {
          c.passed++;
          return true;
        }
        char text[96];
        size_t n = 0;
        for (u32 a = name; n < sizeof text - 1; a = 0x8000u + ((a + 1 - 0x8000u) & (prg_size - 1))) {
          u8 b = prg_at(prg, prg_size, a);
          if (b == 0xFF) break;
          text[n++] = (b >= 0x20 && b < 0x7F) ? (char)b : '?';
        }
        text[n] = 0;
        if (v & 2) {
          c.failed++;
          // The error number is v / 4, shown as one character: 0x06 gives '1', 0x26 (38) gives '9'
          // and 0x2A (42) gives '7' + 10 = 'A'.
          char code = v < 40 ? (char)('0' + v / 4) : (char)('7' + v / 4);
          fprintf(out, "  [%s] %-28s $%03X=%02X%s%c%s\n", "FAIL", text, addr, v, " (error ", code, ")");
        } else {
          c.not_run++;
          fprintf(out, "  [%s] %-28s $%03X=%02X%s\n", "----", text, addr, v, "");
        }
        return true;
      });
    }
  }
  fprintf(out, "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run\n", (int)c.passed, (int)c.total,
          (int)c.failed, (int)c.skipped, (int)c.not_run);
  return c;
}

// ---- the run ---------------------------------------------------------------------------

static FILE* s_frame_log = nullptr;
static i32 s_log_first = 0, s_log_last = -1;
// Frame now being emulated. It is set before `cyc_run_frame`, since the line callback gets no
// arguments and reads the number from here.
static long s_line_frame = 0;

static void frame_record_hook() {
  if (s_frame_log && s_line_frame >= s_log_first && (s_log_last < 0 || s_line_frame <= s_log_last))
    cyc_capture_write_frame_record(s_frame_log, (u32)s_line_frame);
}

// Opens an output before the loop; a path that cannot be opened ends the run.
static bool open_output(FILE** f, const char* path, const char* mode) {
  *f = nullptr;
  if (!path) return true;
  *f = fopen(path, mode);
  if (!*f) {
    fprintf(stderr, "cannot write %s\n", path);
    return false;
  }
  return true;
}

// Closes an output; false (after "cannot write") when a write, the flush or
// the close failed, since the file is then cut short: a cut regular file is
// removed, so no part of an output passes for the whole (the name held no
// older file any more since the open). `quiet` leaves out the line for an
// output already reported; `failed` tells of a write that failed before.
static bool close_output(FILE** f, const char* path, bool quiet = false, bool failed = false) {
  if (!*f) return true;
  // The error flag must be read before fclose, which ends the stream. fflush brings out failures
  // of data still in the buffer.
  bool ok = fflush(*f) == 0 && !ferror(*f) && !failed;
  ok = fclose(*f) == 0 && ok;
  *f = nullptr;
  struct stat st;
  // lstat looks at the name itself, so a device, a pipe or a symbolic link given as output is
  // never unlinked.
  if (!ok && lstat(path, &st) == 0 && S_ISREG(st.st_mode)) unlink(path);
  if (!ok && !quiet) fprintf(stderr, "cannot write %s\n", path);
  return ok;
}

// Points at the caller's stream variable, not at the stream, so one table made before the loop
// still sees which outputs have since been closed and set to null.
struct OpenOutput {
  FILE** f;
  const char* path;
};

// The first output whose writes failed so far (a full disk), or null.
static const char* failed_output(const OpenOutput* outs, size_t n) {
  // The error flag stays set once a write fails, so one look per frame is enough; data still
  // buffered shows its failure later. The caller compares the returned pointer with the option
  // paths to tell which output failed.
  for (size_t i = 0; i < n; i++)
    if (*outs[i].f && ferror(*outs[i].f)) return outs[i].path;
  return nullptr;
}

static double pct(u64 part, u64 whole) { return whole ? 100.0 * (double)part / (double)whole : 0.0; }

static void dump_memory(FILE* f) {
  const CycCart& c = g_cyc_cart;
  cyc_state_dump_memory(f, g_cyc_hw.cycles, g_cyc_hw.ram, g_cyc_ppu.ciram, c.info.four_screen ? 4096 : 2048,
                        g_cyc_ppu.oam, g_cyc_ppu.palette, c.chr_ram_size ? c.chr + c.chr_ram_offset : nullptr,
                        c.chr_ram_size, c.ram_present ? c.ram : nullptr, c.ram_present ? c.prg_ram_size : 0);
  size_t extra = c.mapper == 5 ? 1024 : c.mapper == 19 ? 128 : 0;
  for (size_t i = 0; i < extra; i++) {
    if (i % 32 == 0) fputs(i == 0 ? "exram " : "\nexram ", f);
    fprintf(f, "%02X%s", c.internal_ram[i], (i % 32 == 31 || i + 1 == extra) ? "" : " ");
  }
  if (extra) fputc('\n', f);
}

// Exit codes: 0 for success, 1 for an accuracy check that did not pass or a ROM without its table,
// 2 for a failed file, a bad option or a stop signal. The streamed outputs open before the first
// frame, so a bad path costs no emulation. Inside a frame the order is input, before_frame,
// emulation, end of frame, then the loop's captures, which therefore see the finished frame. After
// the loop the saves are written even when a streamed output failed.
int cyc_headless_run(const CycRunOptions* o, const CycStartInfo* start) {
  int rc = 0;
  bool png_failed = false;
  const CycGameDesc* game = cyc_game_desc();
  FILE *hash = nullptr, *trace = nullptr, *wav = nullptr, *state = nullptr, *mem = nullptr;

  // A. Before the loop. SIGTERM and SIGINT end the loop at a frame's end,
  // so every output is finished; the run then ends with exit code 2.
  cyc_os_catch_stop_signals();
  if (!open_output(&hash, o->hash_out, "w")) return 2;
  if (hash) g_cyc_trace_on = 1;
  if (o->trace_out && o->trace_frame >= 0) {
    if (!open_output(&trace, o->trace_out, "w")) return 2;
    g_cyc_trace_on = 1;
  }
  if (o->capture_log && !g_cyc_capture_insns) {
    g_cyc_capture_insns = (CycCaptureInsnList*)calloc(CYC_VIEW_INDEXES, sizeof(CycCaptureInsnList));
    g_cyc_capture_on = g_cyc_capture_insns ? 1 : 0;
  }
  if (o->miss_log) {
    g_cyc_stats.rom_counts = (u32*)calloc((size_t)g_cyc_cart.prg_banks * 32768, sizeof(u32));
    g_cyc_stats.ram_counts = (u32*)calloc(65536, sizeof(u32));
    g_cyc_stats.opcode_maps = (u8*)calloc(2097152, 1);
  }
  s_frame_log = nullptr;
  if (o->frame_log) {
    if (!open_output(&s_frame_log, o->frame_log, "wb")) return 2;
    u8 head[12];
    memcpy(head, "CYCFRAME", 8);
    put_u32(head + 8, 2);
    if (fwrite(head, 1, sizeof head, s_frame_log) != sizeof head) {
      fprintf(stderr, "cannot write %s\n", o->frame_log);
      return 2;
    }
    s_log_first = o->frame_log_first;
    s_log_last = o->frame_log_last;
    if (o->frame_log_mesen) {
      g_cyc_line_callback = frame_record_hook;
      g_cyc_line_callback_line = 240;
    }
  }
  int rate = game && game->audio_rate ? (int)game->audio_rate : 48000;
  u32 samples = 0;
  if (o->wav_out) {
    cyc_apu_set_output(1, rate);
    if (rate <= 0) {
      fprintf(stderr, "%s has no audio output\n", "vadorovov");
    } else {
      if (!open_output(&wav, o->wav_out, "wb")) return 2;
      if (!cyc_capture_write_wav_header(wav, (u32)rate, 0)) {
        fprintf(stderr, "cannot write %s\n", o->wav_out);
        // The message is already out, hence quiet; `failed` makes sure the cut file goes even when
        // the failure was a seek that left no error flag.
        close_output(&wav, o->wav_out, true, true);
        return 2;
      }
      u16 m = g_cyc_cart.mapper;
      int mode = o->console_given && o->console ? o->console
                 : (m == 19 || m == 20 || m == 24 || m == 26 || m == 85) ? 2 : 1;
      printf("audio: %d Hz, %s output stage%s\n", rate, mode == 1 ? "nes" : mode == 2 ? "famicom" : "default",
             o->console_given ? "" : " (the board's default)");
    }
  }
  if (o->state_out && !open_output(&state, o->state_out, "w")) return 2;
  if (o->mem_out && !open_output(&mem, o->mem_out, "w")) return 2;

  // The PRG data of the image file, for the harnesses' page table.
  const u8* prg = nullptr;
  size_t prg_size = 0;
  // The strict test keeps the subtraction from wrapping below zero. A 40,976-byte file with a
  // 16-byte header and 32 KB of PRG leaves 40,960 bytes, cut to 32,768 so that the CHR data stays
  // out and the size is a power of two for the table functions.
  if (start->image && g_cyc_cart.info.data_offset < start->image_size) {
    prg = start->image + g_cyc_cart.info.data_offset;
    prg_size = start->image_size - g_cyc_cart.info.data_offset;
    if (prg_size > g_cyc_cart.info.prg_rom_size) prg_size = g_cyc_cart.info.prg_rom_size;
  }
  // Any other ROM's bytes read as a page table give thousands of junk rows.
  if (o->acccoin && !cyc_testrom_has_table(prg, prg_size)) {
    fprintf(stderr, "--acccoin: %s has no AccuracyCoin test table\n", o->image ? o->image : "the ROM");
    return 1;
  }
  CycSpamState spam = {};
  bool spam_on = o->spam_page >= 0;
  if (spam_on) {
    spam.page = o->spam_page;
    spam.row = o->spam_row;
    spam.rng = o->spam_seed ? o->spam_seed : 1;
    spam.dpad = !o->spam_no_dpad;
    spam.addr[0] = cyc_testrom_find_row(prg, prg_size, o->spam_page, o->spam_row);
    spam.addr[1] = cyc_testrom_find_row(prg, prg_size, o->spam_page, o->spam_row + 1);
  }
  if (o->input && !cyc_script_load_input(o->input)) return 2;
  long f = 0;
  if (o->load_state) {
    char reason[CYC_STATE_ERR_SIZE] = "";
    // Stays -1 when the state brings no frame number; the run then counts from 0.
    g_disk_action_state_frame = -1;
    if (!cyc_state_load_file(o->load_state, reason)) {
      fprintf(stderr, "--load-state %s: %s\n", o->load_state, reason);
      return 2;
    }
    // The state's host part carries the frame it was saved at.
    if (g_disk_action_state_frame >= 0) f = (long)g_disk_action_state_frame;
    if (game && game->after_state_load) game->after_state_load(game->user_data);
    g_cyc_frame_serial++;
    cyc_script_skip_before((i32)f);
    printf("state: loaded %s, continuing at frame %ld\n", o->load_state, f);
  }
  if (o->zapper_input) {
    if (o->zapper_port <= 0) {
      fprintf(stderr, "--zapper-input needs a Zapper port\n");
      return 2;
    }
    if (!cyc_script_load_zapper(o->zapper_input)) return 2;
    // The Zapper steps were loaded after the call that followed the state load, so the skip to the
    // starting frame is made for them here.
    cyc_script_skip_before((i32)f);
  }
  if (o->extra_scanlines >= 0) {
    if (o->extra_scanlines != 0 && g_cyc_cart.mapper != 1 && g_cyc_cart.mapper != 4) {
      fprintf(stderr, "--extra-scanlines requires an MMC1 or MMC3 cartridge\n");
      return 2;
    }
    g_cyc_extra.scanlines = (u16)o->extra_scanlines;
  }
  double t0 = cyc_os_seconds();
  double deadline = t0;
  long load_frames = 0;
  double load_seconds = 0;
  // Seconds per frame: about 1/50.007 for PAL and 1/60.099 otherwise.
  const double period = o->pal ? 0.019997208826311463 : 0.016639267339780495;

  // B. The loop. An output whose writes fail ends it (exit code 2).
  const OpenOutput outs[] = {{&hash, o->hash_out}, {&trace, o->trace_out}, {&wav, o->wav_out},
                             {&state, o->state_out}, {&mem, o->mem_out}, {&s_frame_log, o->frame_log}};
  const size_t out_count = sizeof outs / sizeof *outs;
  const char* write_failed = nullptr;
  AccState acc = {};
  long first_frame = f;
  bool stopped = false;
  for (;;) {
    if (o->acccoin) {
      // `frames` is the number of the frame to stop before, not a count: a state loaded at frame
      // 100 with a limit of 160 runs 60 frames. The accuracy run heeds the limit only when it was
      // given.
      if (acc.done || (o->frames_given && f >= o->frames)) break;
    } else if (f >= o->frames) {
      break;
    }
    if (int sig = cyc_os_stop_signal()) {
      fprintf(stderr, "stopped by signal %d before frame %ld\n", sig, f);
      stopped = true;
      break;
    }
    if (o->barcode && f == o->barcode_frame && g_cyc_cart.mapper == 157)
      cyc_barcode_encode(&g_cyc_cart.barcode, o->barcode, o->barcode_module_cycles, g_cyc_hw.cycles);
    if (spam_on) {
      g_cyc_apu.buttons[0] = cyc_testrom_spam_step(&spam, stdout, g_cyc_hw.ram);
    } else if (o->acccoin) {
      g_cyc_apu.buttons[0] = accuracy_step(&acc, g_cyc_hw.ram);
    } else {
      cyc_script_apply_input((i32)f);
      // on_pads may change the pads; working on a copy leaves the script's own pads as they were.
      u8 pads[2] = {g_cyc_script_pads[0], g_cyc_script_pads[1]};
      if (game && game->on_pads) game->on_pads(game->user_data, pads);
      g_cyc_apu.buttons[0] = pads[0];
      g_cyc_apu.buttons[1] = pads[1];
    }
    g_cyc_trace_file = (trace && f == o->trace_frame) ? trace : nullptr;
    cyc_script_apply_zapper((i32)f);
    if (g_cyc_disk_events.count) cyc_script_apply_disk_events((u32)f);
    // Disk actions get emulated time taken from the frame number (frame 601 gives 10,000 ms), so
    // it does not depend on the host's speed.
    cyc_disk_action_frame((u64)((double)f * 1000.0 / 60.0988), (i32)f);
    const double frame_start = cyc_os_seconds();
    s_line_frame = f;
    if (game && game->before_frame) game->before_frame(game->user_data);
    cyc_run_frame();
    cyc_game_end_frame();
    cyc_fds_disksave_autosave((u32)(f + 1));
    const bool loading = cyc_fds_disk_busy();
    if (o->realtime) {
      // A fast load is not paced. Moving the deadline up to now keeps the frames after the load
      // from rushing to make up the time.
      if (loading && g_fds_hle.fast_load) {
        deadline = cyc_os_seconds();
      } else {
        // Counts on from the last deadline, not from now, so that late wake-ups do not add up. The
        // sleep ends about 1 ms early and the loop polls the rest: with 10 ms left it sleeps 9.
        deadline += period;
        for (;;) {
          double left = deadline - cyc_os_seconds();
          if (left <= 0) break;
          if (left > 0.002) cyc_os_sleep(left - 0.001);
        }
      }
    }
    if (loading) {
      load_frames += 1;
      load_seconds += cyc_os_seconds() - frame_start;
    }
    if (s_frame_log && !o->frame_log_mesen && f >= s_log_first && (s_log_last < 0 || f <= s_log_last))
      cyc_capture_write_frame_record(s_frame_log, (u32)f);
    if (hash) {
      const CycCpu& c = g_cyc_cpu;
      // 6502 status byte with bits 5 and 4 left 0: N, Z and C set give 0x83.
      u8 p = (u8)(c.n << 7 | c.v << 6 | c.d << 3 | c.i << 2 | c.z << 1 | c.c);
      fprintf(hash, "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu hw=%016llX\n",
              f, (unsigned long long)g_cyc_trace_hash, (unsigned long long)cyc_state_hash_memory(), c.pc, c.a, c.x,
              c.y, c.s, p, c.nmi_pending, c.irq_pending, (unsigned long long)g_cyc_hw.cycles,
              (unsigned long long)cyc_state_hash_hw());
    }
    if (wav) {
      static i16 block[CYC_AUDIO_BLOCK];
      u32 n;
      // Empties the core's audio after every frame. The game mixes into the block before it is
      // written, and a short write is not counted; its error flag ends the run at the check below.
      while ((n = cyc_audio_take(block, CYC_AUDIO_BLOCK)) > 0) {
        if (game && game->mix_audio) game->mix_audio(game->user_data, block, n);
        if (fwrite(block, sizeof(i16), n, wav) != n) break;  // little-endian host
        samples += n;
      }
    }
    if (state && f == o->state_frame) {
      cyc_state_dump_hw(state);
      fflush(state);
    }
    // Goes by the frame number, so frame 0 is taken too. A failed picture does not stop the run;
    // it turns the exit code into 2 at the end.
    if (o->present_out && o->present_every > 0 && f % o->present_every == 0)
      png_failed |= !cyc_capture_write_present_png(o->present_out, f, (double)(f + 1) * 1000.0 / 60.0988, true);
    if (o->screenshot && o->shot_every > 0 && f % o->shot_every == 0) {
      char name[CYC_CAPTURE_NAME_SIZE];
      if (!cyc_capture_numbered_path(o->screenshot, f, name, sizeof name) ||
          !cyc_png_write(name, cyc_ppu_frame_rgba(), 256, 240)) {
        fprintf(stderr, "cannot write %s\n", name);
        png_failed = true;
      }
    }
    if (mem && f == o->mem_frame) {
      dump_memory(mem);
      fflush(mem);
    }
    for (u32 i = 0; i < g_cyc_save_state_plan_count; i++) {
      if (g_cyc_save_state_plan[i].frame != f) continue;
      char reason[CYC_STATE_ERR_SIZE] = "";
      if (!cyc_state_save_file(g_cyc_save_state_plan[i].path, reason)) {
        fprintf(stderr, "--save-state %s: %s\n", g_cyc_save_state_plan[i].path, reason);
        return 2;
      }
      printf("state: saved %s after frame %ld\n", g_cyc_save_state_plan[i].path, f);
    }
    // Advanced before the check for failed outputs, so on each way out of the loop `f - 1` is the
    // last frame run, if one ran.
    f++;
    if ((write_failed = failed_output(outs, out_count))) {
      fprintf(stderr, "cannot write %s\n", write_failed);
      break;
    }
  }

  // E. After the loop.
  g_cyc_trace_file = nullptr;
  if (spam_on) printf("spam: %d results, %d passed, %d failed\n", spam.results, spam.passed, spam.failed);
  u64 cycles = g_cyc_hw.cycles;
  u64 native = g_cyc_stats.native_cycles;
  printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n", g_cyc_native_enabled ? "native" : "interp-only",
         f - first_frame, (unsigned long long)cycles, (unsigned long long)native, pct(native, cycles),
         acc.timeout ? " TIMEOUT" : "");
  if (cycles > 0 && (g_cyc_stats.views_validated > 0 || native > 0))
    printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n", 0ull, 0.0, (unsigned long long)native,
           pct(native, cycles));
  if (g_cyc_native_enabled && cycles > 0 && native < cycles) {
    const CycStats& s = g_cyc_stats;
    printf("  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no view covers: "
           "--capture-log)",
           (unsigned long long)s.cycles_prg_rom, pct(s.cycles_prg_rom, cycles), (unsigned long long)s.cycles_ram,
           pct(s.cycles_ram, cycles));
    if (s.cycles_cart_ram) {
      if (g_cyc_cart.mapper == 20)
        printf("  PRG RAM %llu (%.1f%%, disk code no view covers: --capture-log)", (unsigned long long)s.cycles_cart_ram,
               pct(s.cycles_cart_ram, cycles));
      else
        printf("  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)", (unsigned long long)s.cycles_cart_ram,
               pct(s.cycles_cart_ram, cycles));
    }
    if (s.cycles_other) printf("  $2000-$5FFF %llu (%.1f%%)", (unsigned long long)s.cycles_other, pct(s.cycles_other, cycles));
    printf("\n");
  }
  if (o->present_out) {
    static const char* const modes[] = {"stock", "16:9", "21:9", "32:9", "fit"};
    const char* mode = g_cyc_video_mode >= 0 && g_cyc_video_mode <= 4 ? modes[g_cyc_video_mode] : "?";
    printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", g_cyc_present_width, mode,
           (unsigned long long)g_cyc_present_composed, (unsigned long long)g_cyc_present_pillarboxed,
           (unsigned long long)g_cyc_present_native);
  }
  // Written before the disk summary, which prints the number of saves. A failure is kept for the
  // exit code, so the other outputs are still finished.
  bool disk_ok = cyc_fds_disksave_write(3);
  if (g_cyc_cart.mapper == 20) {
    u64 events = 0;
    for (u32 k = 0; k < CYC_EVENT_KINDS; k++)
      if (!strncmp(g_cyc_event_kind_names[k], "fds.", 4)) events += g_cyc_event_totals[k];
    const CycFdsDiskSave& ds = g_fds_disksave;
    printf("fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s written%s%s, %llu FDS events "
           "recorded\n",
           g_fds_current_side, g_fds_disk_writes, ds.saves_ok, ds.saves_ok == 1 ? "" : "s",
           ds.save_path ? " to " : " (no --save-file: in memory only)", ds.save_path ? ds.save_path : "",
           (unsigned long long)events);
    const CycFdsHle& h = g_fds_hle;
    // A load still going on at exit counts as one more span.
    const u32 spans = h.spans + (h.span_open ? 1 : 0);
    auto s_of = [](u64 n) { return n == 1 ? "" : "s"; };
    printf("fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u load span%s, %ld load frames "
           "(%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
           g_fds_hle_status, h.id_checks, s_of(h.id_checks), h.swaps_other, s_of(h.swaps_other), h.swaps_same,
           s_of(h.swaps_same), spans, s_of(spans), load_frames, (double)load_frames * period, load_seconds,
           o->realtime && !h.fast_load ? " (paced)" : " (unpaced)", cyc_os_seconds() - t0);
  }
  if (o->ring_out) {
    FILE* r = nullptr;
    if (!open_output(&r, o->ring_out, "w")) return 2;
    cyc_ring_dump(r, (u32)o->ring_first, o->ring_last < 0 ? 0xFFFFFFFFu : (u32)o->ring_last);
    if (!close_output(&r, o->ring_out)) return 2;
  }
  bool outputs_ok = !write_failed;
  if (s_frame_log) {
    g_cyc_line_callback = nullptr;
    g_cyc_line_callback_line = -1;
    // `write_failed` is the option's own pointer, so comparing addresses tells whether this output
    // was already reported; then no second message is printed and the cut file is still removed.
    outputs_ok &= close_output(&s_frame_log, o->frame_log, write_failed == o->frame_log, write_failed == o->frame_log);
  }
  if (o->miss_log && cyc_miss_log_write(o->miss_log) < 0) {
    fprintf(stderr, "cannot write %s\n", o->miss_log);
    return 2;
  }
  if (o->capture_log) {
    long variants = cyc_capture_log_write(o->capture_log);
    if (variants < 0) {
      fprintf(stderr, "cannot write %s\n", o->capture_log);
      return 2;
    }
    printf("capture-log: %llu RAM instructions ran with no view this run; %ld instruction variants -> %s\n",
           (unsigned long long)g_cyc_capture_count, variants, o->capture_log);
  }
  if (o->ram_view_list) {
    FILE* v = nullptr;
    if (!open_output(&v, o->ram_view_list, "w")) return 2;
    fputs("# RAM views: index hash first-last entries folded-bytes runs state\n", v);
    static const char* const states[] = {"unknown", "valid", "invalid", "unusable"};
    for (u32 i = 0; i < g_cyc_view_count; i++) {
      const CycViewDesc* d = g_cyc_view_table[i];
      // Started crossed over so that the first entry sets both. A view without entries keeps lo at
      // 0xFFFF, hence the 0 printed in its place.
      u16 lo = 0xFFFF, hi = 0;
      for (u32 k = 0; k < d->pc_count; k++) {
        if (d->pcs[k] < lo) lo = d->pcs[k];
        if (d->pcs[k] > hi) hi = d->pcs[k];
      }
      u32 bytes = 0;
      for (u32 k = 0; k < d->chunk_count; k++) bytes += d->chunks[2 * k + 1];
      const char* st = g_cyc_view_state && g_cyc_view_state[i] < 4 ? states[g_cyc_view_state[i]] : "-";
      fprintf(v, "view %u %08X %04X-%04X %u %u %u %s\n", i, d->image_hash, d->pc_count ? lo : 0, hi, d->pc_count,
              bytes, d->chunk_count, st);
    }
    if (!close_output(&v, o->ram_view_list)) return 2;
  }
  // Until now the header says 0 samples. Should the rewrite fail, setting `write_failed` makes the
  // closing loop remove the file without a second message.
  if (wav && !write_failed && !cyc_capture_write_wav_header(wav, (u32)rate, samples)) {
    fprintf(stderr, "cannot write %s\n", o->wav_out);
    write_failed = o->wav_out;
    outputs_ok = false;
  }
  for (const OpenOutput& out : outs)
    if (*out.f) outputs_ok &= close_output(out.f, out.path, write_failed == out.path, write_failed == out.path);
  if (o->screenshot && !cyc_png_write(o->screenshot, cyc_ppu_frame_rgba(), 256, 240)) {
    fprintf(stderr, "cannot write %s\n", o->screenshot);
    png_failed = true;
  }
  if (o->present_out)
    png_failed |= !cyc_capture_write_present_png(o->present_out, f - 1, (double)f * 1000.0 / 60.0988, false);
  free(g_cyc_zapper_steps.items);
  g_cyc_zapper_steps = {};
  if (!disk_ok || !outputs_ok || stopped) rc = 2;
  // Comes before the return on `rc`, so battery saves are written even after a failed output or a
  // stop signal; the accuracy report is then left out.
  if (!cyc_battery_write(start->battery_save, 0)) return 2;
  if (!cyc_battery_write(start->datach_save, 1)) return 2;
  if (rc) return rc;
  if (o->acccoin) {
    CycAccuracyCounts c = cyc_testrom_accuracy_report(prg, prg_size, g_cyc_hw.ram, stdout);
    // A time-out, or a report that counted nothing, is no success.
    rc = (c.failed || c.not_run || acc.timeout || c.total == 0) ? 1 : 0;
  }
  // Set last, so a failed picture wins over an accuracy result of 1.
  if (png_failed) rc = 2;
  fflush(stdout);
  return rc;
}
