// Runtime command line.
//
// Sections: globals; value readers; the option table scan; usage text.
#include "host/cyc_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_script.h"

// Turns the command line into a CycRunOptions record plus a few globals and growing lists.
// cyc_options_parse looks each word up in k_rows, stores simple values through a member offset and
// passes the irregular ones to take_special. Words outside the table become the image path or are
// matched against the options the game declares. The first bad word prints one error line and ends
// the parse with 2. Stored paths and values mostly point into argv, so argv must outlive the
// options.
CycGameOptionArg* g_cyc_game_option_args = nullptr;
u32 g_cyc_game_option_arg_count = 0;
CycSaveStatePlan* g_cyc_save_state_plan = nullptr;
u32 g_cyc_save_state_plan_count = 0;

const char* g_cyc_virtual_pad_path = nullptr;
// cyc_options_defaults does not reset these globals, so what one parse sets stays in force for a
// later one.
i32 g_cyc_exit_after = -1;
i32 g_cyc_tcp_port = 0;
u8 g_cyc_hidden = 0;
u8 g_cyc_uncapped = 0;
u8 g_cyc_pause_unfocused = 0;

void cyc_options_defaults(CycRunOptions* o) {
  memset(o, 0, sizeof *o);
  // The -1 values mean "not given" where 0 is itself a valid frame, port or count. With a last
  // frame of -1 the ring and log ranges start out empty.
  o->extra_scanlines = -1;
  o->zapper_port = -1;
  o->barcode_module_cycles = 1000;
  o->frames = 600;
  o->trace_frame = -1;
  o->state_frame = -1;
  o->mem_frame = -1;
  o->ring_last = -1;
  o->frame_log_last = -1;
  o->spam_page = -1;
  o->spam_seed = 1;
}

// ---- value readers --------------------------------------------------------

// A whole word as a signed 32-bit decimal number (atoi would take "6OO" as 6).
static bool read_int(const char* s, i32* out) {
  if (!s || !*s) return false;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  // The test on *end requires the whole word to be used, so "12x" fails. The ERANGE test catches
  // overflow where long has 32 bits and the two comparisons catch it where long has 64. On failure
  // *out is untouched.
  if (end == s || *end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  // strtol skips leading blanks; a word with them is not a number either.
  if (s[0] == ' ' || s[0] == '\t') return false;
  *out = (i32)v;
  return true;
}

// A whole word as an unsigned 32-bit decimal number (no sign).
static bool read_uint(const char* s, u32* out) {
  // strtoul accepts a minus sign and wraps the result, so "-1" would become a huge number. Asking
  // for a digit first rules out signs and blanks.
  if (!s || s[0] < '0' || s[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long v = strtoul(s, &end, 10);
  if (*end != 0 || errno == ERANGE || v > UINT32_MAX) return false;
  *out = (u32)v;
  return true;
}

// "A:B" with 0 <= A <= B.
static bool read_range(const char* s, i32* first, i32* last) {
  char* end = nullptr;
  errno = 0;
  long a = strtol(s, &end, 10);
  // The first number must stop exactly at the colon, so "10:20" gives 10 and 20, while "10" and
  // ":20" fail.
  if (end == s || *end != ':' || errno == ERANGE) return false;
  const char* p = end + 1;
  long b = strtol(p, &end, 10);
  if (end == p || *end != 0 || errno == ERANGE) return false;
  // Equal ends are allowed and select one frame. Since a <= b, limiting b also limits a.
  if (a < 0 || b < a || b > INT32_MAX) return false;
  *first = (i32)a;
  *last = (i32)b;
  return true;
}

// Makes room for one more item at the end of a heap array. The new slot is uninitialised, so the
// caller must fill index count - 1 at once. T must be a type that realloc may move as plain bytes.
template <typename T>
static bool grow_one(T** items, u32* count) {
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated,
  // and *items must still own it. The first call passes null, which realloc treats as malloc.
  T* p = (T*)realloc(*items, sizeof(T) * (*count + 1));
  if (!p) return false;
  *items = p;
  (*count)++;
  return true;
}

// Stores the window options in globals. It reports no errors and ignores unknown names; atoi would
// read "12x" as 12, so take_special checks the numbers before it calls this.
void cyc_runtime_window_options(const char* name, const char* value) {
  if (!name) return;
  if (!strcmp(name, "--virtual-pad")) {
    g_cyc_virtual_pad_path = value;
  } else if (!strcmp(name, "--exit-after")) {
    g_cyc_exit_after = value ? atoi(value) : 0;
  } else if (!strcmp(name, "--config")) {
    // A path too long for the buffer would be cut here, which is why take_special tests the length
    // first.
    snprintf(g_cyc_config_path, sizeof g_cyc_config_path, "%s", value ? value : "");
  } else if (!strcmp(name, "--tcp")) {
    g_cyc_tcp_port = value ? atoi(value) : 0;
  } else if (!strcmp(name, "--hidden")) {
    g_cyc_hidden = 1;
  } else if (!strcmp(name, "--uncapped")) {
    g_cyc_uncapped = 1;
  } else if (!strcmp(name, "--pause-unfocused")) {
    g_cyc_pause_unfocused = 1;
  }
}

// ---- the scan ---------------------------------------------------------------

namespace {

// The kind selects the value reader and how many bytes cyc_options_parse writes. It must match the
// type of the member at the row's offset, or the write would spill into neighbouring members.
enum Kind : u8 { FLAG, PATH, INT, UINT, WORD, SPECIAL };

// One option word: where its value goes and whether it makes the run headless.
struct OptionRow {
  const char* name;
  Kind kind;
  u8 headless;
  size_t offset;  // member of CycRunOptions (FLAG: u8, PATH: const char*, INT: i32, UINT: u32)
};

#define M(field) offsetof(CycRunOptions, field)
// A SPECIAL row has offset 0 because take_special picks the destination by name. A new SPECIAL
// word therefore needs its own branch there; otherwise it ends in the last branch, which does
// nothing for a name it does not know.
const OptionRow k_rows[] = {
    {"--interp-only", SPECIAL, 0, 0},
    {"--align", INT, 0, M(align)},
    {"--ram-init", SPECIAL, 0, 0},
    {"--region", SPECIAL, 0, 0},
    {"--extra-scanlines", SPECIAL, 0, 0},
    {"--console", SPECIAL, 0, 0},
    {"--zapper-port", SPECIAL, 0, 0},
    {"--save-file", PATH, 0, M(save_file)},
    {"--datach-save-file", PATH, 0, M(datach_save_file)},
    {"--no-save", FLAG, 0, M(no_save)},
    {"--barcode", PATH, 1, M(barcode)},
    {"--barcode-frame", INT, 0, M(barcode_frame)},
    {"--barcode-module-cycles", UINT, 0, M(barcode_module_cycles)},
    {"--fds-bios", PATH, 0, M(fds_bios)},
    {"--fds-boot-disk", SPECIAL, 0, 0},
    {"--fds-event", SPECIAL, 0, 0},
    {"--fds-profile", SPECIAL, 0, 0},
    {"--fds-crc", SPECIAL, 0, 0},
    {"--fds-crc-check", FLAG, 0, M(fds_crc_check)},
    {"--fds-write-protect", FLAG, 0, M(fds_write_protect)},
    {"--fds-write-at", SPECIAL, 0, 0},
    {"--fds-import-ips", PATH, 0, M(fds_import_ips)},
    {"--fds-export-ips", PATH, 0, M(fds_export_ips)},
    {"--fds-hle", PATH, 0, M(fds_hle)},
    {"--headless", FLAG, 1, M(headless)},
    {"--frames", SPECIAL, 1, 0},
    {"--realtime", FLAG, 1, M(realtime)},
    {"--input", PATH, 1, M(input)},
    {"--zapper-input", PATH, 1, M(zapper_input)},
    {"--hash-out", PATH, 1, M(hash_out)},
    {"--trace-frame", INT, 1, M(trace_frame)},
    {"--trace-out", PATH, 1, M(trace_out)},
    {"--screenshot", PATH, 1, M(screenshot)},
    {"--shot-every", INT, 1, M(shot_every)},
    {"--state-frame", INT, 1, M(state_frame)},
    {"--state-out", PATH, 1, M(state_out)},
    {"--mem-frame", INT, 1, M(mem_frame)},
    {"--mem-out", PATH, 1, M(mem_out)},
    {"--wav-out", PATH, 1, M(wav_out)},
    {"--ring-out", PATH, 1, M(ring_out)},
    {"--ring-frames", SPECIAL, 0, 0},
    {"--frame-log", PATH, 1, M(frame_log)},
    {"--frame-log-at", SPECIAL, 0, 0},
    {"--frame-log-frames", SPECIAL, 0, 0},
    {"--save-state", SPECIAL, 1, 0},
    {"--load-state", PATH, 1, M(load_state)},
    {"--miss-log", PATH, 1, M(miss_log)},
    {"--capture-log", PATH, 1, M(capture_log)},
    {"--ram-view-list", PATH, 1, M(ram_view_list)},
    {"--mods-root", PATH, 0, M(mods_root)},
    {"--spam", SPECIAL, 1, 0},
    {"--spam-seed", SPECIAL, 0, 0},
    {"--spam-no-dpad", FLAG, 0, M(spam_no_dpad)},
    {"--acccoin", FLAG, 1, M(acccoin)},
    {"--present-out", PATH, 0, M(present_out)},
    {"--present-every", INT, 0, M(present_every)},
    {"--present-size", SPECIAL, 0, 0},
    {"--scale", SPECIAL, 0, 0},
    {"--window-input", PATH, 0, M(window_input)},
    {"--virtual-pad", SPECIAL, 0, 0},
    {"--exit-after", SPECIAL, 0, 0},
    {"--config", SPECIAL, 0, 0},
    {"--tcp", SPECIAL, 0, 0},
    {"--hidden", SPECIAL, 0, 0},
    {"--uncapped", SPECIAL, 0, 0},
    {"--pause-unfocused", SPECIAL, 0, 0},
};
#undef M

// Words of SPECIAL rows that take no value.
bool special_without_value(const char* name) {
  // For these words take_special gets a null value pointer, so their branches must not read the
  // value.
  return !strcmp(name, "--interp-only") || !strcmp(name, "--hidden") || !strcmp(name, "--uncapped") ||
         !strcmp(name, "--pause-unfocused");
}

// The match is exact and case-sensitive, and null means the word is not a runtime option.
const OptionRow* find_row(const char* word) {
  for (const OptionRow& r : k_rows)
    if (!strcmp(r.name, word)) return &r;
  return nullptr;
}

// INT rows that count frames from zero up: a negative value means nothing.
bool counts_up(const char* name) { return !strcmp(name, "--shot-every") || !strcmp(name, "--present-every"); }

// Number of values the row takes.
int values_of(const OptionRow* r) {
  // The parser uses this count both to check that enough words remain and to step over them, so it
  // must agree with what take_special reads. "--spam" is the one option with two.
  if (r->kind == FLAG) return 0;
  if (r->kind == SPECIAL) {
    if (special_without_value(r->name)) return 0;
    if (!strcmp(r->name, "--spam")) return 2;
  }
  return 1;
}

}  // namespace

// Prints one error line and returns 2 from the function that uses it, so it fits only functions
// that return int and have a stream named err. The do-while wrapper makes it a single statement,
// safe to use between if and else.
#define FAIL(...)                 \
  do {                            \
    fprintf(err, __VA_ARGS__);    \
    fflush(err);                  \
    return 2;                     \
  } while (0)

// Stores a SPECIAL option. Returns 0 or 2 after its error line.
static int take_special(const char* w, char** v, CycRunOptions* o, FILE* err) {
  // Null only for words without a value. Every other branch can read a directly because the parser
  // has already found the value.
  const char* a = v ? v[0] : nullptr;
  if (!strcmp(w, "--interp-only")) {
    o->interp_only = 1;
    // This setting and the RAM fill below go to globals outside the record, so resetting the
    // record does not undo them.
    g_cyc_native_enabled = 0;
  } else if (!strcmp(w, "--ram-init")) {
    if (!strcmp(a, "zeros")) g_cyc_ram_init = 1;
    else if (!strcmp(a, "ones")) g_cyc_ram_init = 2;
    else if (!strcmp(a, "pattern")) g_cyc_ram_init = 0;
    else FAIL("--ram-init: zeros, ones or pattern\n");
  } else if (!strcmp(w, "--region")) {
    if (!strcmp(a, "ntsc")) o->pal = 0;
    else if (!strcmp(a, "pal")) o->pal = 1;
    else FAIL("--region: ntsc or pal\n");
    // ntsc stores 0, which is also the default, so this flag is what tells an explicit choice from
    // none.
    o->region_given = 1;
  } else if (!strcmp(w, "--extra-scanlines")) {
    i32 n;
    if (!read_int(a, &n) || n < 0 || n > 262) FAIL("--extra-scanlines: 0..262\n");
    o->extra_scanlines = n;
  } else if (!strcmp(w, "--console")) {
    if (!strcmp(a, "nes")) o->console = 1;
    else if (!strcmp(a, "famicom")) o->console = 2;
    else if (!strcmp(a, "default")) o->console = 0;
    else FAIL("--console: nes, famicom or default\n");
    // "default" sets this flag too, so an explicit default differs from an option that was left
    // out.
    o->console_given = 1;
  } else if (!strcmp(w, "--zapper-port")) {
    // The first two tests fail on an empty string, so a[1] is read only when a[0] is a real
    // character.
    if (a[0] < '0' || a[0] > '2' || a[1] != 0) FAIL("--zapper-port: 0, 1 or 2\n");
    o->zapper_port = a[0] - '0';
  } else if (!strcmp(w, "--fds-boot-disk")) {
    if (!strcmp(a, "none")) {
      o->fds_boot_side = -1;
    } else {
      i32 s = cyc_script_parse_side(a);
      if (s < 0) FAIL("--fds-boot-disk: none or a side\n");
      o->fds_boot_side = s;
    }
  } else if (!strcmp(w, "--fds-event")) {
    char buf[64];
    // The event is cut into pieces by writing terminators, so it works on a copy and leaves argv
    // intact. Text beyond 63 characters is dropped.
    snprintf(buf, sizeof buf, "%s", a);
    char* colon = strchr(buf, ':');
    bool ok = false;
    if (colon) {
      *colon = 0;
      char* end = nullptr;
      errno = 0;
      long f = strtol(buf, &end, 10);
      if (end != buf && *end == 0 && errno != ERANGE && f >= 0 && f <= INT32_MAX) {
        char* action = colon + 1;
        char* eq = strchr(action, '=');
        // side stays null without an '=', which keeps "insert" apart from "insert=". For
        // "120:insert=SIDE" the pieces are frame 120, "insert" and "SIDE".
        const char* side = nullptr;
        if (eq) {
          *eq = 0;
          side = eq + 1;
        }
        // The frame number is checked here, while the action and the side are judged by this call.
        // Both strings live in buf, which ends with this branch.
        ok = cyc_script_add_disk_event((i32)f, action, side);
      }
    }
    if (!ok) FAIL("--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n");
  } else if (!strcmp(w, "--fds-profile")) {
    if (!strcmp(a, "mesen")) o->fds_profile = 0;
    else if (!strcmp(a, "mesen2")) o->fds_profile = 1;
    else if (!strcmp(a, "hardware")) o->fds_profile = 2;
    else FAIL("--fds-profile: mesen, mesen2 or hardware\n");
  } else if (!strcmp(w, "--fds-crc")) {
    if (!strcmp(a, "computed")) o->fds_crc_mode = 0;
    else if (!strcmp(a, "mesen")) o->fds_crc_mode = 1;
    else FAIL("--fds-crc: computed or mesen\n");
  } else if (!strcmp(w, "--fds-write-at")) {
    if (!strcmp(a, "head")) o->fds_write_at = 0;
    else if (!strcmp(a, "mesen")) o->fds_write_at = 1;
    else FAIL("--fds-write-at: head or mesen\n");
  } else if (!strcmp(w, "--frames")) {
    if (!read_int(a, &o->frames) || o->frames < 0) FAIL("%s: expected a number\n", w);
    o->frames_given = 1;
  } else if (!strcmp(w, "--ring-frames") || !strcmp(w, "--frame-log-frames")) {
    // The third character tells the two names apart: 'r' for the ring range, 'f' for the frame log
    // range.
    bool ring = w[2] == 'r';
    if (!read_range(a, ring ? &o->ring_first : &o->frame_log_first, ring ? &o->ring_last : &o->frame_log_last))
      FAIL("%s: expected FIRST:LAST\n", w);
  } else if (!strcmp(w, "--frame-log-at")) {
    if (!strcmp(a, "vblank")) o->frame_log_mesen = 0;
    else if (!strcmp(a, "mesen")) o->frame_log_mesen = 1;
    else FAIL("--frame-log-at: vblank or mesen\n");
  } else if (!strcmp(w, "--save-state")) {
    char* end = nullptr;
    errno = 0;
    long f = strtol(a, &end, 10);
    // The number stops at the first colon, so the file name may hold more of them: "600:C:/a"
    // gives frame 600 and "C:/a". grow_one stands last so that the list grows only for valid text.
    if (end == a || errno == ERANGE || f < 0 || f > INT32_MAX || *end != ':' || end[1] == 0 ||
        !grow_one(&g_cyc_save_state_plan, &g_cyc_save_state_plan_count))
      FAIL("--save-state: FRAME:FILE\n");
    // The plan keeps a pointer to the file name inside argv, not a copy.
    g_cyc_save_state_plan[g_cyc_save_state_plan_count - 1] = {(i32)f, end + 1};
  } else if (!strcmp(w, "--spam")) {
    if (!read_int(a, &o->spam_page) || !read_int(v[1], &o->spam_row)) FAIL("%s: expected a number\n", w);
  } else if (!strcmp(w, "--spam-seed")) {
    u32 seed;
    if (!read_uint(a, &seed)) FAIL("%s: expected a number\n", w);
    // A seed of 0 is replaced by 1, so the stored seed is never 0.
    o->spam_seed = seed ? seed : 1;
  } else if (!strcmp(w, "--present-size")) {
    // Whole decimal numbers: sscanf's %d would overflow on a long one and
    // leave trailing words unread.
    char wbuf[16] = "";
    const char* x = strchr(a, 'x');
    i32 pw = 0, ph = 0;
    // At most 15 characters are copied, and the zeroed buffer supplies the terminator. A longer
    // width leaves wbuf empty, which read_int then refuses. "640x480" puts "640" in wbuf and reads
    // "480" from x + 1.
    if (x && x - a < (ptrdiff_t)sizeof wbuf) memcpy(wbuf, a, (size_t)(x - a));
    // read_int accepts a leading plus sign, so the two '+' tests are needed to refuse "+640x480".
    // Negative sizes already fail the lower bound.
    if (!x || !read_int(wbuf, &pw) || !read_int(x + 1, &ph) || pw < 1 || ph < 1 || pw > CYC_PRESENT_SIZE_MAX ||
        ph > CYC_PRESENT_SIZE_MAX || wbuf[0] == '+' || x[1] == '+')
      FAIL("--present-size: WxH\n");
    o->present_w = pw;
    o->present_h = ph;
  } else if (!strcmp(w, "--scale")) {
    // The sizes config.ini allows for WindowScale; a larger one cannot make a window.
    i32 n;
    if (!read_int(a, &n) || n < 1 || n > 8) FAIL("%s: 1..8\n", w);
    o->scale = n;
  } else if (!strcmp(w, "--exit-after")) {
    i32 n;
    if (!read_int(a, &n)) FAIL("%s: expected a number\n", w);
    // The text is passed on and converted a second time by atoi, which gives the same number
    // because read_int has accepted the whole word.
    cyc_runtime_window_options(w, a);
  } else if (!strcmp(w, "--tcp")) {
    // -1 keeps its meaning of no server; other values must be a port.
    i32 n;
    if (!read_int(a, &n) || n < -1 || n > 65535) FAIL("--tcp: a port 1..65535 (0 or -1: no server)\n");
    cyc_runtime_window_options(w, a);
  } else if (!strcmp(w, "--virtual-pad") || !strcmp(w, "--config")) {
    // A cut path would name another file.
    if (w[2] == 'c' && strlen(a) >= sizeof g_cyc_config_path)
      FAIL("--config: the path is longer than %zu bytes\n", sizeof g_cyc_config_path - 1);
    cyc_runtime_window_options(w, a);
  } else {
    cyc_runtime_window_options(w, "");  // "--hidden", "--uncapped", "--pause-unfocused"
  }
  return 0;
}

int cyc_options_parse(int argc, char** argv, CycRunOptions* o, FILE* err) {
  // Defaults go in first, so every return, including the early one for an empty command line,
  // leaves a filled record.
  cyc_options_defaults(o);
  const char* ring_env = getenv("VADOROVOV_CYC_RING_DUMP");
  // An already set dump path wins over the environment. Testing it also stops a second parse from
  // registering the exit handler again.
  if (ring_env && *ring_env && !g_cyc_ring_dump_path) {
    g_cyc_ring_dump_path = ring_env;
    atexit(cyc_ring_dump_at_exit);
  }
  if (argc < 2) return 0;  // the build's default image: none in this program
  const CycGameDesc* game = cyc_game_desc();
  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    const OptionRow* r = find_row(w);
    // All values must be present before the row is used. With "--frames" as the last of 3 words, i
    // is 2 and 2 + 1 < 3 is false, so it falls through to the "needs a value" error below.
    if (r && i + values_of(r) < argc) {
      char** v = values_of(r) ? &argv[i + 1] : nullptr;
      // i now stands on the last value, and the loop's own increment moves on to the next word. A
      // value is taken as it stands, even when it begins with a dash.
      i += values_of(r);
      // Headless is switched on as a side effect of options marked for it, so "--wav-out FILE"
      // needs no separate "--headless".
      if (r->headless) o->headless = 1;
      char* base = (char*)o;
      switch (r->kind) {
        case FLAG: base[r->offset] = 1; break;
        case PATH:
          // A capture path whose numbered names would not fit is refused
          // rather than cut (every frame would overwrite one wrong file).
          if ((!strcmp(w, "--screenshot") || !strcmp(w, "--present-out")) && strlen(v[0]) > CYC_CAPTURE_PATH_MAX)
            FAIL("%s: the path is longer than %zu bytes\n", w, CYC_CAPTURE_PATH_MAX);
          // Copies the pointer, not the text. memcpy writes it at a byte offset without casting to
          // the member's type.
          memcpy(base + r->offset, &v[0], sizeof(const char*));
          break;
        case INT: {
          i32 n;
          // Negative numbers pass for most INT rows, which lets "--trace-frame -1" restore the
          // unset state.
          if (!read_int(v[0], &n) || (n < 0 && counts_up(w))) FAIL("%s: expected a number\n", w);
          memcpy(base + r->offset, &n, sizeof n);
          break;
        }
        case UINT: {
          u32 n;
          if (!read_uint(v[0], &n)) FAIL("%s: expected a number\n", w);
          memcpy(base + r->offset, &n, sizeof n);
          break;
        }
        case WORD:
        case SPECIAL:
          // take_special has already printed its error line, so only the code is passed up.
          if (take_special(w, v, o, err)) return 2;
          break;
      }
      continue;
    }
    // The first word without a dash becomes the image. A second one goes on to the game's options
    // and ends as an unknown argument unless it matches there.
    if (w[0] != '-' && !o->image) {
      o->image = w;
      continue;
    }
    const CycGameOption* found = nullptr;
    // The game's options come after the runtime table, so a game option sharing a runtime name is
    // reached only when the runtime form lacks its value.
    if (game && game->options && game->option_count > 0)
      for (u64 k = 0; k < game->option_count; k++)
        if (game->options[k].name && !strcmp(game->options[k].name, w)) {
          found = &game->options[k];
          break;
        }
    // A runtime option whose value is missing is no unknown word.
    if (!found && r) FAIL("%s needs a value\n", w);
    if (!found) FAIL("unknown argument: %s\n", w);
    const char* value = nullptr;
    if (found->takes_value) {
      if (i + 1 >= argc) FAIL("%s needs a value\n", w);
      value = argv[++i];
    }
    // The list is global and grows in command-line order, so an option given twice is stored
    // twice.
    if (!grow_one(&g_cyc_game_option_args, &g_cyc_game_option_arg_count)) FAIL("%s needs a value\n", w);
    // Both pointers refer to argv, and value is null for an option that takes none.
    g_cyc_game_option_args[g_cyc_game_option_arg_count - 1] = {w, value};
  }
  return 0;
}

// ---- usage ------------------------------------------------------------------

void cyc_options_print_usage(FILE* f, const char* argv0) {
  // The text is a single format string with one %s for the program name, so a literal percent sign
  // in it must be doubled. It is written by hand apart from k_rows, so a new option has to be
  // added in both places.
  fprintf(f,
          "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
          "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
          "       [--datach-save-file FILE] (shared internal EEPROM)\n"
          "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
          "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
          "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
          "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
          "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
          "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
          "       [--console nes|famicom|default]\n"
          "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
          "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
          "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
          "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
          "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
          "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
          "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
          "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
          "       [--extra-scanlines N] MMC1/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
          "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
          "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
          "       [--present-out FILE [--present-every N] [--present-size WxH]]\n",
          argv0 ? argv0 : "");
  const CycGameDesc* game = cyc_game_desc();
  if (game && game->options && game->option_count > 0) {
    fprintf(f, "       game options:\n");
    // The game's options are listed from its own table, and null names or help texts print as
    // empty because passing null to %s is undefined.
    for (u64 k = 0; k < game->option_count; k++) {
      const CycGameOption* g = &game->options[k];
      fprintf(f, "         %s%s  %s\n", g->name ? g->name : "", g->takes_value ? " VALUE" : "",
              g->help ? g->help : "");
    }
  }
  fflush(f);
}
