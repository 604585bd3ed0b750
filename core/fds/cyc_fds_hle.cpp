// Disk assistance: option words, sources and their resolution, the anchor
// of the BIOS's disk-ID check, the check itself, the swap machine with its
// stall detector, and cancel.
//
// Sections: tables; words; anchor; resolution and apply; disk-ID check;
// per frame; cancel.
#include "core/fds/cyc_fds_hle.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"

// ---- tables ------------------------------------------------------------------------

const CycFdsHleSwitch g_fds_hle_switches[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for."},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed."},
};

// In the first eight fields -1 means the layer says nothing and is passed over, while 0 is an
// explicit off that overrides weaker layers.
CycFdsHleSources g_fds_hle_sources = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0};
// Packed by pack_anchor, with the check's address in the low 16 bits; 0 means no anchor.
u64 g_fds_hle_anchor;
CycFdsHleResolved g_fds_hle_resolved = {0, 0, 0, 0, nullptr, nullptr, "default", "default", 0};
char g_fds_hle_status[48] = "HLE OFF";

static constexpr u32 k_bios_crc = 0x5E607DCFu;

// ---- words ---------------------------------------------------------------------------

static bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '+'; }

// The word at p (length n) equals w, case aside and "_" read as "-".
static bool word_is(const char* p, size_t n, const char* w) {
  // Just the text at p is folded, so w must be given in lower case with dashes: "AUTO_SWAP"
  // matches "auto-swap".
  if (strlen(w) != n) return false;
  for (size_t i = 0; i < n; i++) {
    char c = p[i] == '_' ? '-' : p[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != w[i]) return false;
  }
  return true;
}

// Words apply from left to right and later ones win: "on,no-fast-load" gives {1, 0}, and a switch
// not mentioned stays -1. An unknown word returns false with *end at that word, but pair keeps
// what earlier words set. Null text counts as an empty list.
bool cyc_fds_hle_parse_words(const char* text, i8 pair[2], const char** end) {
  pair[0] = pair[1] = -1;
  if (end) *end = nullptr;
  if (!text) return true;
  for (const char* p = text; *p;) {
    if (is_separator(*p)) {
      p++;
      continue;
    }
    const char* w = p;
    while (*p && !is_separator(*p)) p++;
    const size_t n = (size_t)(p - w);
    if (word_is(w, n, "off") || word_is(w, n, "none")) pair[0] = pair[1] = 0;
    else if (word_is(w, n, "on") || word_is(w, n, "all")) pair[0] = pair[1] = 1;
    else if (word_is(w, n, "auto-swap")) pair[0] = 1;
    else if (word_is(w, n, "no-auto-swap")) pair[0] = 0;
    else if (word_is(w, n, "fast-load")) pair[1] = 1;
    else if (word_is(w, n, "no-fast-load")) pair[1] = 0;
    else {
      if (end) *end = w;
      return false;
    }
  }
  return true;
}

// ---- anchor ------------------------------------------------------------------------------

static u64 pack_anchor(u16 check, u8 pointer, const u8* sig, u32 len) {
  // Address in bits 0-15, pointer in 16-23, length in 24-31, signature from 32 up, so at most four
  // bytes fit. 0xE445, pointer 0 and 20 E3 E6 pack to 0x00E6E3200300E445.
  u64 v = (u64)check | (u64)pointer << 16 | (u64)len << 24;
  for (u32 i = 0; i < len; i++) v |= (u64)sig[i] << (32 + 8 * i);
  return v;
}

// Takes the address from the table for the known BIOS, or else from the side file, then compares
// the bytes there through the bus. The BIOS must therefore be mapped before this is called. 0
// means no usable anchor.
u64 cyc_fds_hle_toml_load(const char* image_path, u32 bios_crc) {
  u16 check = 0;
  u8 pointer = 0;
  u8 sig[3] = {0x20, 0xE3, 0xE6};
  u32 len = 0;
  if (bios_crc == k_bios_crc) {
    check = 0xE445;
    len = 3;
  } else if (image_path) {
    // The side file: the image path with its extension replaced by ".toml".
    const char* slash = strrchr(image_path, '/');
    const char* back = strrchr(image_path, '\\');
    if (back && (!slash || back > slash)) slash = back;
    // The search starts at the last separator, so a dot in a folder name is not taken for the
    // extension: "a.b/disk" becomes "a.b/disk.toml".
    const char* dot = strrchr(slash ? slash : image_path, '.');
    const int stem = dot ? (int)(dot - image_path) : (int)strlen(image_path);
    char path[1024];
    const int n = snprintf(path, sizeof path, "%.*s.toml", stem, image_path);
    // A path cut short by snprintf returns a length of 1024 or more and is not opened, so a wrong
    // file is never read.
    FILE* f = n > 0 && n < (int)sizeof path ? fopen(path, "r") : nullptr;
    bool given = false;
    if (f) {
      char line[256];
      while (fgets(line, sizeof line, f)) {
        unsigned v;
        // Lines are matched one by one, with the hex value bare or quoted; sections are ignored
        // and the last match wins.
        if (sscanf(line, " hle_id_check = 0x%x", &v) == 1 || sscanf(line, " hle_id_check = \"0x%x\"", &v) == 1) {
          check = (u16)v;
          given = true;
        }
        if (sscanf(line, " hle_id_pointer = 0x%x", &v) == 1 || sscanf(line, " hle_id_pointer = \"0x%x\"", &v) == 1)
          pointer = (u8)v;
      }
      fclose(f);
    }
    // An address from the file is checked against the first signature byte alone, 0x20, as the
    // operand may differ in another BIOS.
    if (given) len = 1;
  }
  // Also catches the case where no address was found, since check is then still 0.
  if (check < 0xE000) return 0;
  for (u32 i = 0; i < len; i++) {
    u8 b;
    if (!cyc_bus_peek((u16)(check + i), &b) || b != sig[i]) return 0;
  }
  return len ? pack_anchor(check, pointer, sig, len) : 0;
}

// Offset of the disk-information block's mark in a track, or -1 when the
// track has no readable disk header.
static i64 info_block(const CycFdsSide& s) {
  u32 i = 0;
  while (i < s.live_length && s.live[i] == 0) i++;
  // An all-zero track fails the length test before the mark is read. The 57 bytes also cover the
  // ID bytes that the disk-ID check reads, the last of them 25 bytes after the mark.
  if (i + 57 > s.live_length || s.live[i] != 0x80 || s.live[i + 1] != 1) return -1;
  return i;
}

u32 cyc_fds_hle_readable_sides() {
  u32 n = 0;
  for (u32 s = 0; s < g_fds_side_count; s++)
    if (info_block(g_fds_sides[s]) >= 0) n++;
  return n;
}

// ---- resolution and apply --------------------------------------------------------------

void cyc_fds_hle_resolve(const CycFdsHleSources* src, CycFdsHleResolved* out) {
  // Ordered from weakest to strongest, as the last layer that is not -1 wins: game.toml 1 and env
  // 0 with the rest unset gives off, source "env".
  const i8 layers[2][4] = {{src->game_auto, src->settings_auto, src->env_auto, src->cli_auto},
                           {src->game_fast, src->settings_fast, src->env_fast, src->cli_fast}};
  static const char* const names[4] = {"game.toml", "settings", "env", "cli"};
  u8 on[2];
  const char* source[2];
  const char* reason[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; k++) {
    i8 v = 0;
    source[k] = "default";
    for (int l = 0; l < 4; l++)
      if (layers[k][l] >= 0) {
        v = layers[k][l] ? 1 : 0;
        source[k] = names[l];
      }
    on[k] = (u8)v;
  }
  // Reasons are sought just for a switch that was asked for, and the first that applies is
  // reported. Swapping needs each side's header readable, because the check picks a side by its
  // header.
  if (on[0]) {
    if (!src->disk_program) reason[0] = "not a Famicom Disk System program";
    else if (!src->anchor_known) reason[0] = "no disk-ID check anchor is known for this BIOS";
    else if (src->side_count < 2) reason[0] = "the image has one side";
    else if (src->readable_sides < src->side_count) reason[0] = "a side has no readable disk header";
  }
  if (on[1] && !src->disk_program) reason[1] = "not a Famicom Disk System program";
  *out = CycFdsHleResolved{};
  out->auto_refused = reason[0] != nullptr;
  out->fast_refused = reason[1] != nullptr;
  out->auto_on = on[0] && !reason[0];
  out->fast_on = on[1] && !reason[1];
  out->auto_reason = reason[0];
  out->fast_reason = reason[1];
  out->auto_source = source[0];
  out->fast_source = source[1];
  out->assist_possible = src->disk_program && src->anchor_known;
}

void cyc_fds_hle_apply() {
  CycFdsHleSources& src = g_fds_hle_sources;
  CycFdsHleResolved& r = g_fds_hle_resolved;
  // Everything below works from this fresh result, so a changed source takes effect when this
  // method runs again.
  cyc_fds_hle_resolve(&src, &r);
  CycFdsHle& h = g_fds_hle;
  const u8 was_auto = h.auto_swap, was_fast = h.fast_load;
  h.id_check = (u16)g_fds_hle_anchor;
  h.id_pointer = (u8)(g_fds_hle_anchor >> 16);
  // Needs id_check, which is unpacked just above; without an address there is nothing to watch
  // for.
  h.auto_swap = r.auto_on && h.id_check ? 1 : 0;
  h.fast_load = r.fast_on;
  // In state 1 the old side is still in, so clearing the state is enough; in state 2 the drive may
  // be empty and is filled first.
  if (was_auto && !h.auto_swap && h.swap_state != 0) {
    // A swap cut short still ends with the side the game asked for.
    if (h.swap_state == 2 && g_fds_current_side < 0) cyc_fds_insert(h.swap_target, 2);
    h.swap_state = 0;
  }
  if (h.auto_swap != was_auto || h.fast_load != was_fast) {
    cyc_ring_record(CYC_EV_FDS_HLE, 1, (u32)(h.auto_swap | h.fast_load << 1));
    cyc_ring_third(h.id_check);
  }
  snprintf(g_fds_hle_status, sizeof g_fds_hle_status, "HLE%s%s%s%s", h.auto_swap ? " SWAP" : "",
           h.fast_load ? " FAST" : "", !h.auto_swap && !h.fast_load ? " OFF" : "",
           r.auto_refused ? " (NO SWAP)" : "");
  // Walks the eight layer fields as one array, so they must stay adjacent i8 fields starting with
  // game_auto.
  const i8* all = &src.game_auto;
  bool given = false;
  for (int i = 0; i < 8; i++) given |= all[i] >= 0;
  // With no switch given anywhere, nothing is printed.
  if (!given) return;
  const u8 on[2] = {r.auto_on, r.fast_on};
  const u8 refused[2] = {r.auto_refused, r.fast_refused};
  const char* sources[2] = {r.auto_source, r.fast_source};
  const char* reasons[2] = {r.auto_reason, r.fast_reason};
  printf("fds hle:");
  for (int k = 0; k < 2; k++)
    printf("%s %s %s (%s)%s%s", k ? "," : "", g_fds_hle_switches[k].word,
           refused[k] ? "REFUSED" : on[k] ? "on" : "off", sources[k], refused[k] ? ": " : "",
           refused[k] ? reasons[k] : "");
  printf("\n");
}

void cyc_fds_hle_toggle(u32 index, i32 value) {
  // Index 0 is auto-swap and 1 is fast-load. Just the settings layer changes, so a value from the
  // environment or command line still wins.
  if (index > 1) return;
  i8* slot = index == 0 ? &g_fds_hle_sources.settings_auto : &g_fds_hle_sources.settings_fast;
  *slot = (value & 0x80) ? -1 : (value != 0 ? 1 : 0);
  cyc_fds_hle_apply();
  fflush(stdout);
}

// ---- disk-ID check ------------------------------------------------------------------------

static u8 peek(u16 a) {
  u8 v = 0;
  return cyc_bus_peek(a, &v) ? v : 0;
}

// Finds which sides satisfy the disk ID that the BIOS is about to check, and plans a swap if
// exactly one other side does. The request and its matches are logged even with auto-swap off.
void cyc_fds_hle_id_matches() {
  CycFdsHle& h = g_fds_hle;
  // The pointer is two bytes in the zero page, low byte first; the cast makes 0xFF take its high
  // byte from 0x00.
  const u16 at = (u16)(peek(h.id_pointer) | peek((u8)(h.id_pointer + 1)) << 8);
  u8 id[10];
  for (int i = 0; i < 10; i++) id[i] = peek((u16)(at + i));
  u32 mask = 0;
  // The mask has 32 bits, so later sides are left out to keep the shift in range.
  const u32 sides = g_fds_side_count < 32 ? g_fds_side_count : 32;
  for (u32 s = 0; s < sides; s++) {
    const i64 m = info_block(g_fds_sides[s]);
    if (m < 0) continue;
    const u8* block = g_fds_sides[s].live + m + 1;
    bool match = true;
    // A requested byte of 0xFF matches anything. The ten bytes are compared with the header from
    // offset 15, counted from its block code.
    for (int i = 0; i < 10 && match; i++) match = id[i] == 0xFF || id[i] == block[15 + i];
    if (match) mask |= 1u << s;
  }
  h.id_checks += 1;
  h.activity |= 1;
  const int cur = g_fds_current_side;
  cyc_ring_record(CYC_EV_FDS_IDREQ, h.id_check, mask);
  cyc_ring_third(cur < 0 ? 255u : (u32)cur);
  cyc_ring_record(CYC_EV_FDS_IDBYTES, (u16)(id[8] | id[9] << 8),
                  (u32)id[0] | (u32)id[1] << 8 | (u32)id[2] << 16 | (u32)id[3] << 24);
  cyc_ring_third((u32)id[4] | (u32)id[5] << 8 | (u32)id[6] << 16 | (u32)id[7] << 24);
  if (!h.auto_swap) return;
  h.stall_retries = 0;
  h.user_moved = 0;
  // If the inserted side fits, it stays even when others fit too, and a swap still pending is
  // dropped.
  if (cur >= 0 && (mask >> cur & 1)) {
    cyc_ring_record(CYC_EV_FDS_HLE, 2, (u32)cur);
    cyc_ring_third(mask);
    h.swap_state = 0;
  } else if (mask && !(mask & (mask - 1))) {
    // mask & (mask - 1) removes the lowest set bit, so 0 means a single match: 0b0100 gives side
    // 2, whereas 0b0110 is ambiguous and goes to the last branch.
    const u8 target = (u8)__builtin_ctz(mask);
    cyc_ring_record(CYC_EV_FDS_HLE, 3, target);
    cyc_ring_third(mask);
    h.swap_target = target;
    h.swap_state = 1;
    // The next frame ejects, then three frames count down and the third of them inserts, so the
    // game has time to see an empty drive.
    h.swap_countdown = 3;
  } else {
    cyc_ring_record(CYC_EV_FDS_HLE, mask ? 4 : 5, mask);
    cyc_ring_third(cur < 0 ? 255u : (u32)cur);
  }
}

void cyc_fds_hle_read_snoop(u16 address) {
  CycFdsHle& h = g_fds_hle;
  if (h.id_check == 0) return;
  // The routine runs when its first two bytes are read one CPU cycle apart
  // (its opcode and operand fetches); DMA stall cycles between them are not
  // the CPU's.
  const u64 now = g_cyc_hw.cycles - g_cyc_stall_cycles;
  if (address == h.id_check) {
    h.anchor_cycle = g_cyc_hw.cycles;
    h.anchor_armed = 1;
  } else if (address == (u16)(h.id_check + 1) && h.anchor_armed) {
    h.anchor_armed = 0;
    if (now == h.anchor_cycle + 1) cyc_fds_hle_id_matches();
  }
}

u8 cyc_fds_hook_read(u16 address) {
  CycHw& hw = g_cyc_hw;
  // Starts from the last bus value, which is what the CPU gets if the cart does not drive the
  // read.
  u8 value = hw.data_bus;
  hw.data_driven = cyc_cart_prg_read(address, &value) ? 1 : 0;
  g_fds_hook_reads += 1;
  cyc_fds_hle_read_snoop(address);
  return value;
}

// ---- per frame ---------------------------------------------------------------------------

// swap_state 1: take the inserted side out.
static void eject_step(CycFdsHle& h) {
  const int cur = g_fds_current_side;
  // Remembered so the insert can count whether the same side came back; 255 stands for an empty
  // drive.
  h.swap_from = cur < 0 ? 255 : (u8)cur;
  if (cur >= 0 && cyc_fds_eject(2)) {
    cyc_ring_record(CYC_EV_FDS_HLE, 7, (u32)cur);
    cyc_ring_third(h.swap_countdown);
  }
  // Moves on even if nothing was ejected; the insert step checks for itself that the drive is
  // empty.
  h.swap_state = 2;
}

void cyc_fds_hle_frame(u8 activity, u32 status_reads) {
  CycFdsHle& h = g_fds_hle;
  // A swap in progress returns early from here, so its frames do not count towards a stall.
  if (h.swap_state == 1) {
    eject_step(h);
    return;
  }
  if (h.swap_state == 2) {
    if (h.swap_countdown > 0) h.swap_countdown -= 1;
    if (h.swap_countdown == 0) {
      h.swap_state = 0;
      // If a side was put in during the countdown, the swap is dropped and that side stays.
      if (g_fds_current_side < 0 && cyc_fds_insert(h.swap_target, 2)) {
        if (h.swap_target == h.swap_from) h.swaps_same += 1;
        else h.swaps_other += 1;
        cyc_ring_record(CYC_EV_FDS_HLE, 8, h.swap_target);
        cyc_ring_third(h.stall_retries);
      }
    }
    return;
  }
  // The stall detector.
  if (activity != 0 || h.seeking || h.hold_frames > 0) {
    // Disk activity arms the detector again, except after a cancel, until the next disk-ID check
    // clears user_moved.
    if (!h.user_moved) h.stall_armed = 1;
    h.poll_frames = h.no_poll_frames = 0;
    return;
  }
  const int cur = g_fds_current_side;
  if (!h.stall_armed || cur < 0) return;
  if (status_reads != 0) {
    h.poll_frames += 1;
    // Short pauses in polling keep the count: up to 30 frames without a status read are allowed,
    // and the 31st starts it over.
    h.no_poll_frames = 0;
  } else if (++h.no_poll_frames > 30) {
    h.poll_frames = h.no_poll_frames = 0;
    return;
  }
  // Twenty polling frames with no disk activity count as a game waiting for another side.
  if (h.poll_frames < 20) return;
  // The first try puts the same side back in; later ones take the next, wrapping at the end: with
  // two sides, side 1 leads to side 0.
  const u8 target = h.stall_retries == 0 ? (u8)cur : (u8)((u32)(cur + 1) % g_fds_side_count);
  cyc_ring_record(CYC_EV_FDS_HLE, 6, target);
  cyc_ring_third(h.poll_frames);
  h.swap_target = target;
  h.swap_state = 1;
  h.swap_countdown = 10;
  // No further try is made until disk activity arms the detector again.
  h.stall_armed = 0;
  h.poll_frames = h.no_poll_frames = 0;
  // Held at 255, since wrapping to 0 would make the next try look like the first.
  if (h.stall_retries < 255) h.stall_retries += 1;
  // Ejects in this same frame, so the side goes in ten frames later.
  eject_step(h);
}

// The mapper test keeps a busy flag left from a disk program from counting for another cart.
bool cyc_fds_disk_busy() { return g_cyc_cart.mapper == 20 && g_fds_hle.busy; }

// ---- cancel ---------------------------------------------------------------------------------

void cyc_fds_hle_cancel() {
  CycFdsHle& h = g_fds_hle;
  if (h.swap_state != 0) {
    cyc_ring_record(CYC_EV_FDS_HLE, 9, h.swap_target);
    cyc_ring_third(h.swap_state);
  }
  // The swap is dropped without an insert, so a drive already emptied stays empty.
  h.swap_state = 0;
  h.poll_frames = h.no_poll_frames = 0;
  h.stall_armed = 0;
  // Keeps the stall detector from arming until the next disk-ID check.
  h.user_moved = 1;
}
