// Save states.
//
// Sections of this file:
//   1. Globals, small helpers, event records
//   2. Layout hash, program CRC, registry
//   3. Writer (cyc_state_write) and file save
//   4. Reader: section walk and the checks in their order
//   5. Machine range checks (every stored index, size and slot word)
//   6. Apply
//   7. File load, quick slot
//   8. The "cyc.background" section
#include "host/cyc_state.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_board_bandai.h"
#include "core/cart/cyc_board_chips.h"
#include "core/cart/cyc_board_mmc.h"
#include "core/cart/cyc_board_vrc.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/fds/cyc_fds.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_runtime.h"
#include "host/cyc_window.h"
#include "platform/cyc_os.h"

// ---------------------------------------------------------------------------
// 1. Globals, helpers, events
// ---------------------------------------------------------------------------

CycStateSection g_cyc_state_sections[CYC_STATE_MAX_SECTIONS];
// Rows 0 to count - 1 are in use. Rows are appended and not removed here, and their order is the
// order in which sections are saved, checked and loaded.
int g_cyc_state_section_count;
// Both hook functions work in two passes: save first reports its size and then fills a buffer,
// load first checks and then applies.
CycStateHostHook g_cyc_state_host_hook;
CycToast g_cyc_toast;
u8 g_cyc_events_off;

// Size of the fds assistance record of the format (its section "FDSH").
static constexpr u32 k_fds_hle_size = sizeof(CycFdsHle);
// The reader compares the stored section with this size, so a change of the struct must stop the
// build.
static_assert(k_fds_hle_size == 80);
// The header is the 8 bytes "CYCSTATE" and six 32-bit words: format number, ROM hash, a zero,
// layout hash, program CRC and frame.
static constexpr u32 k_header_size = 32;
// walk tests this limit before it reads the next tag, so at most 255 sections can stand before
// "END ".
static constexpr u32 k_max_entries = 256;

static void set_err(char* err, const char* text) {
  if (err) snprintf(err, CYC_STATE_ERR_SIZE, "%s", text);
}

// Header words and section heads are little-endian whatever the host. The records inside the
// sections are raw memory copies.
static u32 get_u32(const u8* p) {
  return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
static void put_u32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
// The array type accepts exactly four characters and the terminator, so a short tag such as "HW  "
// must be padded with blanks or it does not compile.
static constexpr u32 tag_of(const char (&t)[5]) {
  return (u32)(u8)t[0] | (u32)(u8)t[1] << 8 | (u32)(u8)t[2] << 16 | (u32)(u8)t[3] << 24;
}

// Kind 31 with the byte size as the record's third operand.
static void state_event(u16 what, u32 bytes) {
  if (g_cyc_events_off) return;
  cyc_ring_record(CYC_EV_STATE, what, g_cyc_frame);
  if (!g_cyc_events || g_cyc_events_total == 0) return;
  // The newest record sits at total - 1. The mask wraps that index around the ring, which needs a
  // capacity that is a power of two.
  CycEvent& e = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  // The kind is tested so that the byte size cannot land in a record of another kind.
  if (e.kind == CYC_EV_STATE) e.repeats = bytes;
}
enum : u16 { EV_SAVE = 0, EV_LOAD = 1, EV_REFUSED = 2 };

// The running hash goes in as h, so calls can be chained. The product is meant to wrap at 32 bits.
static u32 fnv1a32(u32 h, const u8* p, size_t n) {
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

static u32 prg_rom_hash() {
  const CycCart& c = g_cyc_cart;
  // A cartridge without program ROM gets the hash's start value, so saving and loading still
  // agree.
  if (!c.prg || c.prg_rom_size == 0) return 0x811C9DC5u;
  return fnv1a32(0x811C9DC5u, c.prg, c.prg_rom_size);
}

// ---------------------------------------------------------------------------
// 2. Layout hash, program CRC, registry
// ---------------------------------------------------------------------------

static constexpr u32 layout_hash_of(const u64 (&v)[8]) {
  // Same hash as fnv1a32, but usable at compile time. Each size goes in as eight bytes, lowest
  // first, so the result does not depend on the host's byte order.
  u32 h = 0x811C9DC5u;
  for (int i = 0; i < 8; i++)
    for (int b = 0; b < 8; b++) h = (h ^ (u8)(v[i] >> (8 * b))) * 16777619u;
  return h;
}
// Only sizes enter the hash. Swapping two fields of equal size leaves it unchanged although old
// files would then be read wrongly, so such a change needs care. The TIME, REGN and ZAPP records
// are not in this table; the reader tests their sizes one by one.
static constexpr u64 k_layout_sizes[8] = {sizeof(CycCpu), sizeof(CycHw),  sizeof(CycCart), sizeof(CycPpu),
                                          sizeof(CycApu), k_fds_hle_size, 6,               0};
// Any change to a listed size stops the build here, because states already saved would no longer
// load.
static_assert(layout_hash_of(k_layout_sizes) == 0x7AEA8EA1u, "a record size of the state format changed");

u32 cyc_state_layout_hash() { return layout_hash_of(k_layout_sizes); }

u32 cyc_state_program_crc() {
  // A build without a program name is treated as having an empty one, so writer and reader still
  // compute equal values.
  const char* name = g_cyc_build.program_name ? g_cyc_build.program_name : "";
  return cyc_cart_crc32(0, (const u8*)name, strlen(name));
}

static CycStateSection* find_row(const char* name) {
  for (int i = 0; i < g_cyc_state_section_count; i++)
    if (strcmp(g_cyc_state_sections[i].name, name) == 0) return &g_cyc_state_sections[i];
  return nullptr;
}

bool cyc_state_register_section(const char* name, int (*save)(void*, int), int (*load)(const void*, int)) {
  if (!name) return false;
  char cut[64];
  // The name is cut to 63 characters before the lookup, so registering the same long name again
  // finds its row instead of adding a second.
  snprintf(cut, sizeof cut, "%s", name);
  CycStateSection* row = find_row(cut);
  if (!row) {
    if (g_cyc_state_section_count >= CYC_STATE_MAX_SECTIONS) return false;
    row = &g_cyc_state_sections[g_cyc_state_section_count++];
    memset(row, 0, sizeof *row);
    memcpy(row->name, cut, sizeof cut);
  }
  // Registering a known name replaces both functions and leaves its check in place.
  row->save = save;
  row->load = load;
  return true;
}

bool cyc_state_set_section_check(const char* name, int (*check)(const void*, int)) {
  if (!name) return false;
  CycStateSection* row = find_row(name);
  if (!row) return false;
  // The section must be registered first. A null check switches checking off for it, since
  // check_state skips rows without one.
  row->check = check;
  return true;
}

// ---------------------------------------------------------------------------
// 3. Writer
// ---------------------------------------------------------------------------

namespace {

// One growing buffer: 1 MB first, then doubling. A failed growth marks the
// whole write failed and later appends are skipped.
struct OutBuf {
  // There is no destructor: the user of the buffer must free `data` on each way out or hand it on.
  u8* data = nullptr;
  size_t size = 0, cap = 0;
  bool failed = false;

  void append(const void* p, size_t n) {
    if (failed) return;
    if (size + n > cap) {
      // Doubling repeats until the data fits: from 1,048,576 bytes, a need of 1,200,000 gives
      // 2,097,152.
      size_t c = cap ? cap : (size_t)1 << 20;
      while (c < size + n) c *= 2;
      u8* d = (u8*)realloc(data, c);
      // The old block is still owned after a failed realloc and stays in `data` for the caller to
      // free.
      if (!d) {
        failed = true;
        return;
      }
      data = d;
      cap = c;
    }
    // An empty section passes a null pointer, which memcpy must not be given.
    if (n) memcpy(data + size, p, n);
    size += n;
  }
  void section(u32 tag, const void* p, size_t n) {
    // A section is its tag, its size and then the bytes, with no padding. Payloads can therefore
    // start at any address, which is why the reader copies records out with memcpy before using
    // their fields.
    u8 head[8];
    put_u32(head, tag);
    put_u32(head + 4, (u32)n);
    append(head, 8);
    append(p, n);
  }
};

}  // namespace

// On success the caller owns *out and must free it. On failure *out is null and *out_size is 0.
bool cyc_state_write(u8** out, size_t* out_size, char* err) {
  *out = nullptr;
  *out_size = 0;
  const CycCart& cart = g_cyc_cart;
  OutBuf b;

  u8 head[k_header_size] = {};
  memcpy(head, "CYCSTATE", 8);
  // The lowest format number that can hold the state is written: 4 for PAL, 3 with a Zapper,
  // otherwise 2. A PAL machine with a Zapper writes 4 and still adds "ZAPP". Number 1 is only
  // read, never written.
  put_u32(head + 8, g_cyc_region.pal ? 4 : g_cyc_zapper.attached ? 3 : 2);
  put_u32(head + 12, prg_rom_hash());
  put_u32(head + 16, 0);
  put_u32(head + 20, cyc_state_layout_hash());
  put_u32(head + 24, cyc_state_program_crc());
  put_u32(head + 28, g_cyc_frame);
  b.append(head, sizeof head);

  b.section(tag_of("CPU "), &g_cyc_cpu, sizeof g_cyc_cpu);
  b.section(tag_of("HW  "), &g_cyc_hw, sizeof g_cyc_hw);
  b.section(tag_of("TIME"), &g_cyc_extra, sizeof g_cyc_extra);
  if (g_cyc_region.pal) b.section(tag_of("REGN"), &g_cyc_region, sizeof g_cyc_region);
  if (g_cyc_zapper.attached) b.section(tag_of("ZAPP"), &g_cyc_zapper, sizeof g_cyc_zapper);

  // The record goes through a copy so that its two pointers can be cleared for the file while the
  // running cartridge keeps them.
  CycCart* copy = (CycCart*)malloc(sizeof(CycCart));
  if (!copy) {
    free(b.data);
    set_err(err, "out of memory");
    return false;
  }
  memcpy(copy, &cart, sizeof cart);
  copy->prg = nullptr;
  copy->chr = nullptr;
  b.section(tag_of("CART"), copy, sizeof *copy);
  free(copy);
  // CHR RAM lies in the separate chr buffer, so the cartridge record does not contain it.
  if (cart.chr_ram_size != 0 && cart.chr)
    b.section(tag_of("CHRR"), cart.chr + cart.chr_ram_offset, cart.chr_ram_size);

  b.section(tag_of("PPU "), &g_cyc_ppu, sizeof g_cyc_ppu);
  b.section(tag_of("PICI"), g_cyc_picture, sizeof g_cyc_picture);
  b.section(tag_of("PICL"), g_cyc_line_info, sizeof g_cyc_line_info);
  b.section(tag_of("PICB"), g_cyc_pixel_info, sizeof g_cyc_pixel_info);
  b.section(tag_of("APU "), &g_cyc_apu, sizeof g_cyc_apu);
  // Hash and count are packed by hand to 12 bytes, so no struct padding gets into the file.
  u8 trac[12];
  memcpy(trac, &g_cyc_trace_hash, 8);
  memcpy(trac + 8, &g_cyc_trace_count, 4);
  b.section(tag_of("TRAC"), trac, sizeof trac);

  if (g_cyc_cart.mapper == 20) {
    // A first call with a null buffer returns the size, and the second one fills the buffer.
    const u64 n = cyc_fds_state_save(nullptr, 0);
    u8* d = (u8*)malloc(n);
    if (!d) {
      free(b.data);
      set_err(err, "out of memory");
      return false;
    }
    cyc_fds_state_save(d, n);
    b.section(tag_of("FDSM"), d, n);
    free(d);
    b.section(tag_of("FDSH"), &g_fds_hle, sizeof g_fds_hle);
  }

  if (g_cyc_state_host_hook.save) {
    const size_t n = g_cyc_state_host_hook.save(nullptr, 0);
    u8* hb = (u8*)malloc(n ? n : 1);
    // One byte is requested when the hook needs none, because malloc(0) may return null and would
    // look like a failure. A second size that differs from the first is refused.
    if (!hb || g_cyc_state_host_hook.save(hb, n) != n) {
      free(hb);
      free(b.data);
      set_err(err, "host section failed");
      return false;
    }
    b.section(tag_of("HOST"), hb, n);
    free(hb);
  }

  bool any_mod = false;
  for (int i = 0; i < g_cyc_state_section_count; i++) any_mod |= g_cyc_state_sections[i].save != nullptr;
  if (any_mod) {
    // One buffer serves all the mod sections in turn: 64 bytes for the name, then up to
    // CYC_STATE_MOD_CAP bytes of data.
    u8* scratch = (u8*)malloc((size_t)CYC_STATE_MOD_CAP + 64);
    if (!scratch) {
      free(b.data);
      set_err(err, "out of memory");
      return false;
    }
    for (int i = 0; i < g_cyc_state_section_count; i++) {
      const CycStateSection& row = g_cyc_state_sections[i];
      if (!row.save) continue;
      // At most 63 characters are copied over zeros, so the name is terminated and nothing of the
      // previous row's name remains.
      memset(scratch, 0, 64);
      memcpy(scratch, row.name, strnlen(row.name, 63));
      const int r = row.save(scratch + 64, CYC_STATE_MOD_CAP);
      // As an unsigned number a negative result is huge, so this one test catches both -1 and a
      // result above the cap. A result of 0 is valid and writes a section holding just the name.
      if ((unsigned)r > (unsigned)CYC_STATE_MOD_CAP) {
        free(scratch);
        free(b.data);
        if (err) snprintf(err, CYC_STATE_ERR_SIZE, "mod state '%.63s' does not fit; nothing saved", row.name);
        return false;
      }
      b.section(tag_of("MOD "), scratch, (size_t)r + 64);
    }
    free(scratch);
  }

  b.section(tag_of("END "), nullptr, 0);
  // Appends do not report errors one by one, so this single test covers every section written
  // above.
  if (b.failed) {
    free(b.data);
    set_err(err, "out of memory");
    return false;
  }
  *out = b.data;
  *out_size = b.size;
  state_event(EV_SAVE, (u32)b.size);
  return true;
}

// The state goes to a ".tmp" file next to the target and replaces it only once fully written and
// closed. A failure on the way leaves the previous save as it was.
bool cyc_state_save_file(const char* path, char* err) {
  u8* data = nullptr;
  size_t size = 0;
  if (!cyc_state_write(&data, &size, err)) return false;
  char tmp[1100];
  const int n = snprintf(tmp, sizeof tmp, "%s.tmp", path ? path : "");
  // A path too long for the buffer is refused, since a cut name could point to another file.
  bool ok = path && n > 0 && (size_t)n < sizeof tmp;
  FILE* f = ok ? fopen(tmp, "wb") : nullptr;
  if (f) {
    ok = fwrite(data, 1, size, f) == size;
    // The calls stand to the left of `&& ok` so that they run even after a failed write; the file
    // must be closed in any case.
    ok = cyc_os_commit_file(f) && ok;
    ok = fclose(f) == 0 && ok;
    free(data);
    ok = ok && cyc_os_replace_file(tmp, path, true);
    if (!ok) remove(tmp);
  } else {
    free(data);
    ok = false;
  }
  if (!ok) set_err(err, "cannot write the save state file");
  return ok;
}

// ---------------------------------------------------------------------------
// 4. Reader
// ---------------------------------------------------------------------------

namespace {

// `data` points into the caller's buffer and nothing is copied, so that buffer must outlive the
// entries.
struct Entry {
  u32 tag;
  u32 size;
  const u8* data;
};

struct Sections {
  Entry* e = nullptr;
  u32 count = 0;

  // When a tag occurs twice, the first section counts. For mod sections it is the last one.
  const Entry* first(u32 tag) const {
    for (u32 i = 0; i < count; i++)
      if (e[i].tag == tag) return &e[i];
    return nullptr;
  }
  // The last "MOD " section named `name`.
  const Entry* mod(const char* name) const {
    const Entry* found = nullptr;
    // The size test comes first so that the name compare cannot read beyond the section.
    for (u32 i = 0; i < count; i++)
      if (e[i].tag == tag_of("MOD ") && e[i].size >= 64 && strncmp((const char*)e[i].data, name, 64) == 0)
        found = &e[i];
    return found;
  }
};

// Sections the reader needs, by the first entry of each tag.
struct Found {
  const Entry *cpu, *hw, *time, *regn, *zapp, *cart, *chrr, *ppu, *pici, *picl, *picb, *apu, *trac, *fdsm,
      *fdsh, *host;
};

}  // namespace

static bool walk(const u8* data, size_t size, Sections* s, const char** fail) {
  // check_state has already made sure of a full header, so size - pos cannot wrap below zero.
  size_t pos = k_header_size;
  if (size - pos < 8) {
    *fail = "truncated save state";
    return false;
  }
  for (;;) {
    if (s->count == k_max_entries) {
      *fail = "truncated save state";
      return false;
    }
    const u32 tag = get_u32(data + pos);
    const u32 sz = get_u32(data + pos + 4);
    // At least 8 bytes remain at the top of each round. Comparing with what is left, rather than
    // adding sz to pos, cannot overflow however large the stored size is.
    if (sz > size - pos - 8) {
      *fail = "truncated save state";
      return false;
    }
    if (tag == tag_of("END ")) {
      // The end mark must close the file exactly, including any payload of its own. It is not
      // stored as an entry.
      if (pos + 8 + sz == size) return true;
      *fail = "trailing bytes after the save state";
      return false;
    }
    s->e[s->count++] = Entry{tag, sz, data + pos + 8};
    pos += 8 + (size_t)sz;
    // Fewer than 8 bytes cannot hold another section head, and without one the end mark is absent.
    if (size - pos <= 7) {
      *fail = "truncated save state";
      return false;
    }
  }
}

static bool fixed_sizes_ok(const Found& f) {
  struct Need {
    const Entry* e;
    u32 size;
  };
  // These nine sections must be present at their exact size. Later checks and apply_state rely on
  // that and read them without testing again.
  const Need need[] = {{f.cpu, sizeof(CycCpu)},       {f.hw, sizeof(CycHw)},
                       {f.cart, sizeof(CycCart)},     {f.ppu, sizeof(CycPpu)},
                       {f.pici, sizeof g_cyc_picture}, {f.picl, sizeof g_cyc_line_info},
                       {f.picb, sizeof g_cyc_pixel_info}, {f.apu, sizeof(CycApu)},
                       {f.trac, 12}};
  for (const Need& n : need)
    if (!n.e || n.e->size != n.size) return false;
  // The running machine decides: with CHR RAM the section must be there at that size, without it
  // the section must be absent.
  const u32 chr_ram = g_cyc_cart.chr_ram_size;
  if (chr_ram != 0) return f.chrr && f.chrr->size == chr_ram;
  return f.chrr == nullptr;
}

static bool time_ok(u32 version, const Found& f) {
  CycExtraScanlines t = {};
  // Format 1 has no "TIME" section, so t stays zero and passes the ranges below.
  if (version == 1) {
    if (f.time) return false;
  } else {
    if (!f.time || f.time->size != sizeof t) return false;
    memcpy(&t, f.time->data, sizeof t);
  }
  const u16 m = g_cyc_cart.mapper;
  // Extra scanlines are accepted only for mappers 1 and 4. `line` and `active` must be both zero
  // or both set.
  return t.scanlines <= 262 && t.line <= 262 && t.active <= 1 && (t.scanlines == 0 || m == 1 || m == 4) &&
         ((t.line == 0) == (t.active == 0)) && t.reserved[0] == 0 && t.reserved[1] == 0 && t.reserved[2] == 0;
}

static bool zapper_ok(u32 version, const Found& f) {
  // Formats 1 and 2 may not carry a Zapper, format 3 must, and format 4 may.
  if (version <= 2) return f.zapp == nullptr;
  if (version == 3 && !f.zapp) return false;
  if (!f.zapp) return true;
  if (f.zapp->size != sizeof(CycZapper)) return false;
  CycZapper z;
  memcpy(&z, f.zapp->data, sizeof z);
  const bool off = z.x == -1 && z.y == -1;
  // The cast turns a negative coordinate into a large one: -1 becomes 65535 and fails. The aim is
  // therefore either (-1, -1) or fully on the picture; a mix such as (-1, 50) is refused.
  const bool on = (u16)z.x <= 255 && (u16)z.y <= 239;
  // light_until may lie at most 6820 ahead of dot_count. Testing which is larger first lets a
  // value already passed through and keeps the subtraction from wrapping.
  return (z.attached == 1 || z.attached == 2) && z.trigger <= 1 && (off || on) && z.reserved[0] == 0 &&
         z.reserved[1] == 0 && !(z.light_until > z.dot_count && z.light_until - z.dot_count > 6820);
}

static bool region_ok(u32 version, const Found& f) {
  CycRegion r = {};
  if (version <= 3) {
    if (f.regn) return false;
  } else {
    if (!f.regn || f.regn->size != sizeof r) return false;
    memcpy(&r, f.regn->data, sizeof r);
  }
  // A state does not change the region: a PAL state loads only on a machine running as PAL, and
  // the reverse.
  if (r.pal != g_cyc_region.pal) return false;
  if (r.pal ? r.phase >= 5 : r.phase != 0) return false;
  for (u8 b : r.reserved)
    if (b) return false;
  if (version == 4) {
    u16 line, dot;
    memcpy(&line, f.ppu->data + offsetof(CycPpu, scanline), 2);
    memcpy(&dot, f.ppu->data + offsetof(CycPpu, dot), 2);
    if (r.pal != 1 || f.hw->data[0] > 16 || f.hw->data[1] > 3 || line > 311 || dot > 340) return false;
  }
  return true;
}

static bool machine_ranges_ok(const Found& f);
static void clear_sprite_tags();

// All checks, in their order; null when the state fits this machine.
static const char* check_state(const u8* data, size_t size, Sections& s, Found& f) {
  // The length is tested before the header is read. The refusals that follow go from general to
  // special, so the message names the broadest mismatch.
  if (size < k_header_size || memcmp(data, "CYCSTATE", 8) != 0) return "not a save state";
  const u32 version = get_u32(data + 8);
  if (version < 1 || version > 4) return "save state of another version";
  if (get_u32(data + 12) != prg_rom_hash() || get_u32(data + 16) != 0 ||
      get_u32(data + 24) != cyc_state_program_crc())
    return "save state of another program";
  if (get_u32(data + 20) != cyc_state_layout_hash()) return "save state of another build";
  const char* fail = nullptr;
  if (!walk(data, size, &s, &fail)) return fail;

  f.cpu = s.first(tag_of("CPU "));
  f.hw = s.first(tag_of("HW  "));
  f.time = s.first(tag_of("TIME"));
  f.regn = s.first(tag_of("REGN"));
  f.zapp = s.first(tag_of("ZAPP"));
  f.cart = s.first(tag_of("CART"));
  f.chrr = s.first(tag_of("CHRR"));
  f.ppu = s.first(tag_of("PPU "));
  f.pici = s.first(tag_of("PICI"));
  f.picl = s.first(tag_of("PICL"));
  f.picb = s.first(tag_of("PICB"));
  f.apu = s.first(tag_of("APU "));
  f.trac = s.first(tag_of("TRAC"));
  f.fdsm = s.first(tag_of("FDSM"));
  f.fdsh = s.first(tag_of("FDSH"));
  f.host = s.first(tag_of("HOST"));

  // This must come first, because region_ok and the range checks read these sections without
  // testing for null.
  if (!fixed_sizes_ok(f)) return "save state sections do not match this machine";
  if (!time_ok(version, f)) return "invalid CPU budget enhancement state";
  if (!zapper_ok(version, f)) return "invalid Zapper state";
  if (!region_ok(version, f)) return "save state has incompatible region or invalid clock phase";
  if (g_cyc_cart.mapper == 20) {
    if (!f.fdsm || !f.fdsh || f.fdsh->size != sizeof(CycFdsHle) ||
        !cyc_fds_state_load(f.fdsm->data, f.fdsm->size, false))
      return "save state of another disk image or FDS options";
  } else if (f.fdsm || f.fdsh) {
    return "save state of a disk program";
  }
  if (g_cyc_state_host_hook.load) {
    if (!f.host || !g_cyc_state_host_hook.load(f.host->data, f.host->size, false))
      return "save state's host section does not match this host";
  } else if (f.host) {
    return "save state's host section does not match this host";
  }
  for (int i = 0; i < g_cyc_state_section_count; i++) {
    const CycStateSection& row = g_cyc_state_sections[i];
    if (!row.check) continue;
    const Entry* m = s.mod(row.name);
    // A missing section is offered as null with size 0, so each mod decides whether it can do
    // without its data.
    const int ok = m ? row.check(m->data + 64, (int)(m->size - 64)) : row.check(nullptr, 0);
    if (!ok) {
      // Static, because the caller uses the returned text after this function has ended. The next
      // such refusal overwrites it.
      static char text[CYC_STATE_ERR_SIZE];
      snprintf(text, sizeof text, "mod state '%.63s' is incompatible; nothing loaded", row.name);
      return text;
    }
  }
  // Checked last so that every earlier refusal keeps its own text.
  if (!machine_ranges_ok(f)) return "save state sections do not match this machine";
  return nullptr;
}

// ---------------------------------------------------------------------------
// 5. Machine range checks
// ---------------------------------------------------------------------------
// The records are restored raw, so every stored field that the code uses as
// an index, a size, an offset or a slot word is checked here against the
// running machine before anything is applied.

// Scratch copy of the saved cartridge record (main thread only).
static CycCart s_saved_cart;

static u32 chr_buffer_size() {
  const CycCart& c = g_cyc_cart;
  // With CHR RAM behind the ROM the buffer ends at offset plus RAM size. Otherwise it is counted
  // in 1 KB banks: 8 banks give 8192 bytes.
  return c.chr_ram_offset != 0 ? c.chr_ram_offset + c.chr_ram_size : c.chr_banks * 1024u;
}

// Fields fixed when the cartridge was loaded, slot words, the RAM window.
static bool cart_ok(const CycCart& s) {
  const CycCart& c = g_cyc_cart;
  // The running ROM and RAM buffers are kept when a state is applied, so every field describing
  // them must match what was loaded.
  if (s.prg_rom_size != c.prg_rom_size || s.prg_banks != c.prg_banks || s.chr_size != c.chr_size ||
      s.chr_banks != c.chr_banks || s.chr_is_ram != c.chr_is_ram || s.chr_ram_offset != c.chr_ram_offset ||
      s.chr_ram_size != c.chr_ram_size || memcmp(&s.info, &c.info, sizeof s.info) != 0 ||
      s.prg_ram_size != c.prg_ram_size || s.mapper != c.mapper || s.is_fds != c.is_fds ||
      s.watches_ppu_bus != c.watches_ppu_bus || s.cycle_tick != c.cycle_tick ||
      s.eeprom[0].size != c.eeprom[0].size || s.eeprom[1].size != c.eeprom[1].size)
    return false;
  // A slot word is the byte offset of a 4 KB page, and OR with 0xFFF gives the page's last byte.
  // With 32768 bytes of ROM, 0x7000 ends at 0x7FFF and passes, while 0x8000 ends at 0x8FFF and is
  // refused.
  const u64 prg_size = (u64)c.prg_banks * 4096;
  for (u32 w : s.prg_slots) {
    if (w & CYC_SLOT_OPEN) continue;
    if (w & CYC_SLOT_RAM) {
      if (((w & ~CYC_SLOT_RAM) | 0xFFFu) >= CYC_CART_RAM_SIZE) return false;
    } else if ((u64)(w | 0xFFFu) >= prg_size) {
      return false;
    }
  }
  const u32 chr_size = chr_buffer_size();
  for (u32 i = 0; i < 8; i++) {
    // Slots that read nametable RAM are masked to it.
    if ((s.chr_ciram_mask >> i) & 1) continue;
    // The same test for 1 KB pages: the last byte of the page must lie inside the buffer.
    if ((s.chr_slots[i] | 0x3FFu) >= chr_size) return false;
  }
  // The RAM bank must start inside the cartridge RAM, and must be 0 when there is none.
  if (s.prg_ram_size ? s.prg_ram_bank >= s.prg_ram_size : s.prg_ram_bank != 0) return false;
  if (s.ram_present && s.prg_ram_size == 0) return false;
  return cyc_state_board_check(&s);
}

bool cyc_state_board_check(const CycCart* saved) {
  // Each board family checks the fields of its own that it uses as an index
  // or a bound (its cyc_<family>_state_ok, a switch on the mapper); a family
  // that lands adds its call here. Board 76 writes bank_regs[bank_select]
  // and keeps the selector unmasked.
  if (saved->mapper == 76 && saved->bank_select > 7) return false;
  // Every family is asked whatever the mapper, and one refusal is enough.
  return cyc_bandai_state_ok(saved) && cyc_chips_state_ok(saved) && cyc_vrc_state_ok(saved) &&
         cyc_mmc_state_ok(saved) && cyc_fds_state_ok(saved);
}

static bool cpu_hw_ok(const Found& f) {
  CycHw hw;
  memcpy(&hw, f.hw->data, sizeof hw);
  // The alignment selects a table row in every version.
  if (hw.align > 3) return false;
  // The limit is the running machine's cycle length, and a tick equal to it is still accepted.
  if (hw.tick > cyc_bus_cycle_ticks()) return false;
  return true;
}

static bool ppu_ok(const Found& f) {
  // The copy gives aligned access to the fields. It is static, so this check, like s_saved_cart,
  // belongs to one thread.
  static CycPpu p;
  memcpy(&p, f.ppu->data, sizeof p);
  // The last line is 311 of 312 for PAL and 261 of 262 otherwise.
  const u32 last_line = g_cyc_region.pal ? 311 : 261;
  if (p.scanline > last_line || p.dot > 340) return false;
  if (p.oam2_addr > 31 || p.oamc_index > 32 || p.emphasis > 7 || p.fine_x > 7) return false;
  // Picture values index the 512-entry colour table.
  for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) {
    u16 v;
    memcpy(&v, f.pici->data + 2 * i, 2);
    if (v > 511) return false;
  }
  return true;
}

static bool apu_ok(const Found& f) {
  CycApu a;
  memcpy(&a, f.apu->data, sizeof a);
  // Steps index the duty and triangle sequences; levels index the mixer tables.
  return a.pulse1_step <= 7 && a.pulse2_step <= 7 && a.tri_step <= 31 && a.tri_output <= 15 &&
         a.pulse1_env_volume <= 15 && a.pulse2_env_volume <= 15 && a.noise_env_volume <= 15 && a.dmc_level <= 127;
}

static bool machine_ranges_ok(const Found& f) {
  memcpy(&s_saved_cart, f.cart->data, sizeof s_saved_cart);
  const bool ok = cart_ok(s_saved_cart) && cpu_hw_ok(f) && ppu_ok(f) && apu_ok(f);
  // These pointers came out of the file and mean nothing here, so they are cleared before the copy
  // is left standing.
  s_saved_cart.prg = nullptr;
  s_saved_cart.chr = nullptr;
  return ok;
}

// ---------------------------------------------------------------------------
// 6. Apply
// ---------------------------------------------------------------------------

static void apply_state(const u8* data, const Sections& s, const Found& f) {
  // Nothing below can be undone, so this may run only after check_state has returned null for the
  // same data, sections and finds.
  memcpy(&g_cyc_cpu, f.cpu->data, sizeof g_cyc_cpu);
  memcpy(&g_cyc_hw, f.hw->data, sizeof g_cyc_hw);
  if (f.zapp) {
    memcpy(&g_cyc_zapper, f.zapp->data, sizeof g_cyc_zapper);
  } else {
    // A state without a Zapper unplugs the running one and sets its aim off the picture.
    memset(&g_cyc_zapper, 0, sizeof g_cyc_zapper);
    g_cyc_zapper.x = -1;
    g_cyc_zapper.y = -1;
  }
  // Older formats lack these two sections. Clearing first gives them the zero values that the
  // checks assumed, instead of leftovers from the running machine.
  memset(&g_cyc_extra, 0, sizeof g_cyc_extra);
  if (f.time) memcpy(&g_cyc_extra, f.time->data, sizeof g_cyc_extra);
  memset(&g_cyc_region, 0, sizeof g_cyc_region);
  if (f.regn) memcpy(&g_cyc_region, f.regn->data, sizeof g_cyc_region);

  CycCart& c = g_cyc_cart;
  // The stored record has null pointers, so the live ones are kept aside and put back after the
  // copy.
  u8* prg = c.prg;
  u8* chr = c.chr;
  memcpy(&c, f.cart->data, sizeof c);
  c.prg = prg;
  c.chr = chr;
  // Offset and size now come from the restored record. cart_ok has shown them equal to the running
  // ones, so the copy fits the buffer.
  if (f.chrr && c.chr) memcpy(c.chr + c.chr_ram_offset, f.chrr->data, c.chr_ram_size);

  memcpy(&g_cyc_ppu, f.ppu->data, sizeof g_cyc_ppu);
  memcpy(g_cyc_picture, f.pici->data, sizeof g_cyc_picture);
  memcpy(g_cyc_line_info, f.picl->data, sizeof g_cyc_line_info);
  memcpy(g_cyc_pixel_info, f.picb->data, sizeof g_cyc_pixel_info);
  memcpy(&g_cyc_apu, f.apu->data, sizeof g_cyc_apu);
  memcpy(&g_cyc_trace_hash, f.trac->data, 8);
  memcpy(&g_cyc_trace_count, f.trac->data + 8, 4);

  if (g_cyc_cart.mapper == 20) {
    // Checked above; the assistance settings (the first 6 bytes) keep their running values.
    cyc_fds_state_load(f.fdsm->data, f.fdsm->size, true);
    memcpy(reinterpret_cast<u8*>(&g_fds_hle) + 6, f.fdsh->data + 6, sizeof g_fds_hle - 6);
  }

  // Sprite tags are not part of the file, and those of the old picture must not be matched with
  // the restored one.
  clear_sprite_tags();
  g_cyc_ppu_path = 0;
  g_cyc_ppu_io_idle = 0;

  // The FM chip is no section: restart it and replay the register shadow.
  cyc_board_vrc7_state_loaded();

  // Views in state 3 keep it and all the others go back to 0.
  if (g_cyc_view_state)
    for (u32 i = 0; i < g_cyc_view_count; i++)
      if (g_cyc_view_state[i] != 3) g_cyc_view_state[i] = 0;
  // Stop and exit marks set before the load belong to the old run and would end the new one early.
  g_cyc_view_exit = 0;
  g_cyc_frame_done = 0;
  g_cyc_line_hit = 0;
  g_cyc_run_stop = 0;
  g_cyc_frame = get_u32(data + 28);
  // The last hooked PC stays -1: this program never switches hook sites on.

  if (g_cyc_state_host_hook.load) g_cyc_state_host_hook.load(f.host->data, f.host->size, true);

  // Mods load last, so they find the machine, its frame number and the host section already
  // restored.
  for (int i = 0; i < g_cyc_state_section_count; i++) {
    const CycStateSection& row = g_cyc_state_sections[i];
    if (!row.load) continue;
    const Entry* m = s.mod(row.name);
    const int ok = m ? row.load(m->data + 64, (int)(m->size - 64)) : row.load(nullptr, 0);
    // By now the machine has changed, so a refusal is only logged and the remaining mods still get
    // their data.
    if (!ok) fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", row.name);
  }
}

// Checks everything before it changes anything, so a refused state leaves the records of the
// running machine alone. The buffer stays the caller's.
bool cyc_state_read(const u8* data, size_t size, char* err) {
  Sections s;
  s.e = (Entry*)malloc(sizeof(Entry) * k_max_entries);
  if (!s.e) {
    set_err(err, "out of memory");
    return false;
  }
  Found f = {};
  const char* fail = data ? check_state(data, size, s, f) : "not a save state";
  if (fail) {
    set_err(err, fail);
    free(s.e);
    // Refused loads are recorded too, with size 0.
    state_event(EV_REFUSED, 0);
    return false;
  }
  apply_state(data, s, f);
  free(s.e);
  state_event(EV_LOAD, (u32)size);
  return true;
}

// ---------------------------------------------------------------------------
// 7. File load and the quick slot
// ---------------------------------------------------------------------------

bool cyc_state_load_file(const char* path, char* err) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    set_err(err, "no save state there");
    return false;
  }
  i32 len = -1;
  // len stays -1 when seeking fails, and the test for at least 1 byte then refuses that case
  // together with an empty file.
  if (fseek(f, 0, SEEK_END) == 0) len = (i32)ftell(f);
  u8* data = nullptr;
  // The steps depend on each other from left to right. If one fails early, data is still null and
  // freeing it below does no harm.
  bool ok = len >= 1 && fseek(f, 0, SEEK_SET) == 0 && (data = (u8*)malloc((size_t)len)) != nullptr &&
            fread(data, 1, (size_t)len, f) == (size_t)len;
  fclose(f);
  if (!ok) {
    free(data);
    set_err(err, "cannot read the save state file");
    return false;
  }
  ok = cyc_state_read(data, (size_t)len, err);
  free(data);
  return ok;
}

void cyc_state_quick_path(char out[CYC_STATE_QUICK_PATH_SIZE]) {
  // Base name: after the last separator, "game" when empty, without its
  // extension unless the only '.' starts the name.
  const char* rom = g_cyc_rom_path;
  const char* slash = strrchr(rom, '/');
  const char* back = strrchr(rom, '\\');
  // The later of the two kinds of separator counts: "roms/a\demo.nes" gives "demo.nes".
  const char* start = slash && (!back || slash > back) ? slash + 1 : back ? back + 1 : rom;
  char base[512];
  snprintf(base, sizeof base, "%.511s", *start ? start : "game");
  char* dot = strrchr(base, '.');
  // Only the last extension goes: "demo.v2.nes" becomes "demo.v2". A name such as ".nes" stays
  // whole, since cutting it would leave nothing.
  if (dot && dot != base) *dot = 0;

  char folder[1100];
  const char* cfg = cyc_config_path();
  const char* s1 = strrchr(cfg, '/');
  const char* s2 = strrchr(cfg, '\\');
  const char* sep = s1 && (!s2 || s1 > s2) ? s1 : s2;
  // The saves folder stands beside the configuration file. For "cfg/config.ini" the first 4
  // characters, "cfg/", are kept and give "cfg/saves". Without a separator the folder is relative
  // to the working directory.
  if (sep)
    snprintf(folder, sizeof folder, "%.*ssaves", (int)(sep - cfg + 1), cfg);
  else
    snprintf(folder, sizeof folder, "saves");
  mkdir(folder, 0777);  // errors (already there, no rights) show up when the file is written

  snprintf(out, CYC_STATE_QUICK_PATH_SIZE, "%.678s/%s.%s", folder, base, g_cyc_disk_program ? "state" : "cycstate");
}

static void quick_report(bool ok, const char* good, const char* bad, const char* err) {
  snprintf(g_cyc_toast.title, sizeof g_cyc_toast.title, "%s", ok ? good : bad);
  snprintf(g_cyc_toast.body, sizeof g_cyc_toast.body, "%s", ok ? "" : err);
  // The message expires 2.5 seconds from now, measured on SDL's clock.
  g_cyc_toast.deadline = SDL_GetTicks64() + 2500;
  printf("[cyc state] f=%ld %s%s%s\n", (long)g_cyc_shown_frame, g_cyc_toast.title, !ok && err[0] ? ": " : "",
         ok ? "" : err);
  // Flushed at once, so a program reading the output through a pipe sees the line without delay.
  fflush(stdout);
}

bool cyc_state_quick_save() {
  char path[CYC_STATE_QUICK_PATH_SIZE];
  // Starts as an empty string, because quick_report looks at its first character when the action
  // failed.
  char err[CYC_STATE_ERR_SIZE] = "";
  cyc_state_quick_path(path);
  const bool ok = cyc_state_save_file(path, err);
  quick_report(ok, "STATE SAVED", "STATE NOT SAVED", err);
  return ok;
}

bool cyc_state_quick_load() {
  char path[CYC_STATE_QUICK_PATH_SIZE];
  char err[CYC_STATE_ERR_SIZE] = "";
  cyc_state_quick_path(path);
  const bool ok = cyc_state_load_file(path, err);
  if (ok) {
    // The shown frame takes the restored number before the game's own handler runs and before the
    // report prints it. After a refusal all of these counters stay as they were.
    g_cyc_shown_frame = (i32)g_cyc_frame;
    const CycGameDesc* g = cyc_game_desc();
    if (g && g->after_state_load) g->after_state_load(g->user_data);
    g_cyc_frame_serial++;
  }
  quick_report(ok, "STATE LOADED", "STATE NOT LOADED", err);
  return ok;
}

// ---------------------------------------------------------------------------
// 8. The "cyc.background" section
// ---------------------------------------------------------------------------

static bool bg_valid(const u8* p, int size) {
  // The section is "BG01", four pipe bytes and then two bytes for each pixel. It is accepted only
  // while background capture is on.
  if (!g_cyc_ppu_bg_capture || !p || size != CYC_STATE_BG_SIZE || memcmp(p, "BG01", 4) != 0) return false;
  for (int i = 0; i < 4; i++)
    if (p[4 + i] > 63) return false;
  // Pixels are stored low byte first and must stay within 0 to 511: FF 01 is 511 and passes, 00 02
  // is 512 and is refused.
  for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++)
    if ((p[8 + 2 * i] | p[9 + 2 * i] << 8) > 511) return false;
  return true;
}

static void clear_sprite_tags() {
  // Both a full state load and a background load call this, so tags cannot outlive the picture
  // they belong to.
  memset(g_cyc_spr_flags, 0, sizeof g_cyc_spr_flags);
  memset(g_cyc_spr_slot_flags, 0, sizeof g_cyc_spr_slot_flags);
  memset(g_cyc_spr_id_pipe, 0, sizeof g_cyc_spr_id_pipe);
  memset(g_cyc_spr_id_map, 0, sizeof g_cyc_spr_id_map);
}

int cyc_present_bg_state_save(void* buf, int cap) {
  // With no finished picture the result is 0, which is not an error: the section then carries no
  // data and loads as "no background". A result of -1 makes the writer give up the whole save.
  if (!g_cyc_ppu_bg_capture || !g_cyc_bg_picture_done) return 0;
  if (cap < CYC_STATE_BG_SIZE || !buf) return -1;
  u8* p = (u8*)buf;
  memcpy(p, "BG01", 4);
  memcpy(p + 4, g_cyc_bg_pipe, 4);
  for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) {
    p[8 + 2 * i] = (u8)g_cyc_bg_picture[i];
    p[9 + 2 * i] = (u8)(g_cyc_bg_picture[i] >> 8);
  }
  return CYC_STATE_BG_SIZE;
}

int cyc_present_bg_state_check(const void* data, int size) {
  // Empty data passes even with capture off, so states saved without a background can still be
  // loaded.
  if (size == 0) return 1;
  return bg_valid((const u8*)data, size) ? 1 : 0;
}

int cyc_present_bg_state_load(const void* data, int size) {
  // Without data the background is marked unfinished and its pipe is cleared. The old pixels stay
  // in memory but no longer count as a picture.
  if (size == 0) {
    g_cyc_bg_picture_done = 0;
    memset(g_cyc_bg_pipe, 0, sizeof g_cyc_bg_pipe);
  } else {
    const u8* p = (const u8*)data;
    // Tested again before the first write, so a refusal leaves the present background untouched.
    if (!bg_valid(p, size)) return 0;
    g_cyc_bg_picture_done = 1;
    memcpy(g_cyc_bg_pipe, p + 4, 4);
    for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) g_cyc_bg_picture[i] = (u16)(p[8 + 2 * i] | p[9 + 2 * i] << 8);
  }
  clear_sprite_tags();
  return 1;
}
