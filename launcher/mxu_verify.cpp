// ROM and disc identification.
//
// Sections: selection; the image verdict; texts and the report; disc
// serials; disc sets and sibling names.
#include "launcher/mxu_verify.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_model.h"
#include "platform/cyc_os.h"

// Identifies the file chosen as ROM or disc and writes the result into the launcher state.
// mxu_verify_select_file is the hub: it clears the last file's results, then has a ROM hashed and
// judged by mxu_verify_image, or the disc fields filled by mxu_verify_disc_serial. The verdict,
// digests and match flags left in the state feed the report, so a report is only meaningful after
// a selection. Disc slots reach the same hub when the slot being set is the current one, and the
// search for sibling discs fills slots through that path.
const char* const kMxuDefaultDiscSerial = "SLUS-00000";

static bool empty(const char* s) { return !s || !*s; }

// A null path counts as length 0 and so is no SBI file; the case of the extension does not matter.
static bool ends_with_sbi(const char* path) {
  size_t n = path ? strlen(path) : 0;
  return n >= 4 && strcasecmp(path + n - 4, ".sbi") == 0;
}

static const char* kSbiMessage = "Select a supported disc first, then select its matching SBI file.";

static bool is_disc_console(const MxuLauncherState* st) { return st->console && st->console->is_disc; }

static const char* media(const MxuLauncherState* st) {
  return empty(st->media_noun) ? "ROM" : st->media_noun;
}

// ---- Selection ----------------------------------------------------------

// The verdict text, with the reason the system gave on a line of its own.
static void unreadable_text(MxuLauncherState* st, const char* text, int err) {
  if (err)
    snprintf(st->verdict_text, sizeof st->verdict_text, "%s\n%s", text, cyc_os_error_text(err));
  else
    mxu_model_copy_text(st->verdict_text, sizeof st->verdict_text, text);
}

// An SBI path never becomes the selection itself: the pairing callback turns it into another path,
// and the function calls itself with that. If pairing fails, the earlier selection stays and
// job_error holds what the callback wrote.
void mxu_verify_select_file(MxuLauncherState* st, const char* path) {
  if (ends_with_sbi(path)) {  // 1: an SBI file pairs with the selected disc
    st->job_error[0] = 0;
    if (st->game_selected && st->sbi_pair_fn) {
      char out[512] = {0};
      if (st->sbi_pair_fn(st->game_path, path, out, sizeof out, st->job_error,
                          sizeof st->job_error)) {
        // The callback fills raw buffers, so both are terminated here before they are read as
        // strings.
        out[sizeof out - 1] = 0;
        st->job_error[sizeof st->job_error - 1] = 0;
        mxu_verify_select_file(st, out);
      }
      st->job_error[sizeof st->job_error - 1] = 0;
    } else {
      mxu_model_copy_text(st->job_error, sizeof st->job_error, kSbiMessage);
    }
    return;
  }

  st->job_error[0] = 0;  // 2
  st->game_selected = !empty(path);
  mxu_model_copy_text(st->game_path, sizeof st->game_path, st->game_selected ? path : "");
  // Results of the previous file go before anything can return a verdict. An empty or unopenable
  // file never reaches the hashing, so stale digests or match flags would otherwise stay beside
  // its name.
  st->file_sha1[0] = st->file_sha256[0] = st->file_crc32[0] = 0;
  st->crc_match = st->sha256_match = st->sha1_match = 0;
  st->verdict = MXU_VERDICT_NONE;
  st->file_size_text[0] = st->identified_as[0] = st->verdict_text[0] = 0;
  st->launch_path[0] = st->launch_sha1[0] = 0;
  if (st->game_selected) {
    // The name starts after the last slash or backslash, so both path styles work on every
    // platform.
    const char* base = path;
    for (const char* p = path; *p; p++)
      if (*p == '/' || *p == '\\') base = p + 1;
    mxu_model_copy_text(st->file_name, sizeof st->file_name, base);
  } else {
    mxu_model_copy_text(st->file_name, sizeof st->file_name, "(none)");
  }

  // Step 4 needs this to tell an empty file from one that did not open, since both arrive there
  // without a verdict.
  bool opened = false;  // 3
  int why = 0;           // the system's reason when the file cannot be opened or read
  if (st->game_selected) {
    // An overlong path is refused with ENAMETOOLONG instead of being opened in its cut form; the
    // comma expression sets errno so that both failures are read the same way below.
    uint64_t size = 0;
    // A path the state cannot hold whole would name another file.
    FILE* f = strlen(path) >= sizeof st->game_path ? (errno = ENAMETOOLONG, nullptr)
                                                   : cyc_os_open_regular(st->game_path, &size);
    // Taken at once, because later library calls may overwrite errno.
    if (!f) why = errno;
    if (f) {
      opened = true;
      fclose(f);
      if (size > 0) {
        // Mbit is a whole-number division: 524288 bytes show as "0.50 MB (4 Mbit)", and anything
        // under 131072 bytes shows 0 Mbit.
        snprintf(st->file_size_text, sizeof st->file_size_text, "%.2f MB (%lld Mbit)",
                 (double)size / 1048576.0, (long long)(size * 8 / 1048576));
        // An empty file is not hashed: it gets its own verdict below.
        if (!is_disc_console(st)) {
          // Starts null so that the free below is harmless when the read gave no buffer.
          uint8_t* data = nullptr;
          uint64_t got = 0;
          if (mxu_model_read_file(st->game_path, &data, &got) && got > 0) {
            mxu_verify_image(st, data, got);
          } else {
            st->verdict = MXU_VERDICT_UNREADABLE;
            // With a buffer returned there was no system failure to report, so errno is passed on
            // only when data is null.
            unreadable_text(st, "This file could not be read.", data ? 0 : errno);
          }
          std::free(data);
        }
      }
    }
  }
  // mxu_verify_image sets a verdict on every path, so NONE means here that a ROM was empty or did
  // not open. Disc images are not hashed and keep NONE.
  if (st->game_selected && !is_disc_console(st) && st->verdict == MXU_VERDICT_NONE) {  // 4
    st->verdict = MXU_VERDICT_UNREADABLE;
    if (opened)
      mxu_model_copy_text(st->verdict_text, sizeof st->verdict_text, "This file is empty.");
    else
      unreadable_text(st, "This file could not be opened. It may have been moved or deleted.", why);
  }
  if (!st->file_size_text[0])  // 5
    mxu_model_copy_text(st->file_size_text, sizeof st->file_size_text, "--");
  mxu_model_pick_entry(st);  // 6
  mxu_verify_disc_serial(st);
  // crc_match can only come from mxu_verify_image in this selection, so the patch is offered
  // solely for a ROM whose CRC32 equals the expected one.
  st->msu1_available = st->opt_msu1 && !empty(st->msu1_patch_path) && st->game_selected &&  // 7
                       st->crc_match && !st->msu1_applied;
  if (st->needs_bios && st->bios_status_fn) mxu_model_refresh_bios_status(st);  // 8
}

// ---- The image verdict --------------------------------------------------

static const char* archive_kind(const uint8_t* d, uint64_t n) {
  // Each signature test checks the length first, so a file of a few bytes is never read past its
  // end.
  if (n >= 4 && d[0] == 'P' && d[1] == 'K' &&
      ((d[2] == 3 && d[3] == 4) || (d[2] == 5 && d[3] == 6) || (d[2] == 7 && d[3] == 8)))
    return "ZIP";
  static const uint8_t k7z[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
  if (n >= 6 && memcmp(d, k7z, 6) == 0) return "7-Zip";
  if (n >= 6 && memcmp(d, "Rar!\x1A\x07", 6) == 0) return "RAR";
  if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return "gzip";
  return nullptr;
}

static bool has_supported_row(const MxuLauncherState* st) {
  for (int i = 0; i < st->known_dump_count; i++)
    if (st->known_dumps[i].supported) return true;
  return false;
}

// A build whose game digest was never configured carries an all-zero SHA-256
// as its only expectation: no file can match it, and naming it helps nobody.
static bool digest_unconfigured(const MxuLauncherState* st) {
  // Any other kind of expectation means the build was configured. No SHA-256 at all also gives
  // false: that is a build without expectations, which step 8 of mxu_verify_image handles.
  if (st->has_expected_crc32 || st->expected_sha1_count > 0 || st->expected_sha256_count == 0) return false;
  for (uint64_t i = 0; i < st->expected_sha256_count; i++)
    for (int b = 0; b < 32; b++)
      if (st->expected_sha256[i][b]) return false;
  // A supported row can still verify a file by itself, so the build is then not unconfigured.
  for (int i = 0; i < st->known_dump_count; i++)
    if (st->known_dumps[i].supported) return false;
  return true;
}

// With the media word twice.
static const char k_unconfigured_text[] =
    "This build has no game digest configured, so no %s can be verified. Configure one with "
    "cmake -DARCADE_ROM_SHA256=<the SHA-256 of your %s> and build again.";

// The order of the steps decides the verdict: full match with the expectations, supported table
// row, archive, nothing to compare with, and only then a failure text. Needs at least four
// readable bytes when size is above 16; data stays the caller's.
void mxu_verify_image(MxuLauncherState* st, const uint8_t* data, uint64_t size) {
  uint64_t k = 0;  // 1: header skip
  // A file 512 bytes over a multiple of 1024 is taken to carry a 512-byte header: 1049088 bytes
  // leave a body of 1048576. The NES mark is tested second and so wins, with 16 bytes: 40976 leave
  // 40960.
  if (size % 1024 == 512) k = 512;
  if (size > 16 && data[0] == 'N' && data[1] == 'E' && data[2] == 'S' && data[3] == 0x1A) k = 16;
  const uint8_t* body = data + k;
  size_t body_size = (size_t)(size - k);

  // All digests cover the body only, so a dump with such a header and the same dump without it
  // give equal digests.
  uint32_t crc = mxu_hash_crc32(body, body_size);  // 2
  uint8_t sha256[32], sha1[20];
  mxu_hash_sha256(body, body_size, sha256);
  mxu_hash_sha1(body, body_size, sha1);
  mxu_hash_hex32(sha256, st->file_sha256);
  snprintf(st->file_crc32, sizeof st->file_crc32, "%08X", crc);
  mxu_hash_hex20(sha1, st->file_sha1);

  st->crc_match = st->has_expected_crc32 && crc == st->expected_crc32;  // 3
  st->sha256_match = 0;
  // Expected SHA-256 values are raw bytes and compared as such; the SHA-1 ones below are hex text,
  // hence the comparison that ignores case.
  for (uint64_t i = 0; i < st->expected_sha256_count; i++)
    if (memcmp(st->expected_sha256[i], sha256, 32) == 0) st->sha256_match = 1;
  st->sha1_match = 0;
  for (uint64_t i = 0; i < st->expected_sha1_count; i++)
    if (!empty(st->expected_sha1[i]) && strcasecmp(st->expected_sha1[i], st->file_sha1) == 0)
      st->sha1_match = 1;

  const MxuKnownDump* kept = nullptr;  // 4
  for (int i = 0; i < st->known_dump_count; i++) {
    const MxuKnownDump* row = &st->known_dumps[i];
    if (!mxu_verify_dump_matches(row, st->file_sha256, st->file_sha1, st->file_crc32)) continue;
    // The first matching row is kept until a supported one replaces it, and that one stays. If an
    // unsupported A and supported B and C all match, B is kept.
    if (!kept || (row->supported && !kept->supported)) kept = row;
  }
  if (kept && !empty(kept->name))
    mxu_model_copy_text(st->identified_as, sizeof st->identified_as, kept->name);

  // Each kind of digest that is configured must match, while one hit within a kind is enough. With
  // a CRC32 and two SHA-1 values expected, the CRC32 and either SHA-1 have to agree. Without the
  // first test a build with no expectations would verify every file.
  bool expectations =  // 5
      st->has_expected_crc32 || st->expected_sha256_count > 0 || st->expected_sha1_count > 0;
  if (expectations && (!st->has_expected_crc32 || st->crc_match) &&
      (st->expected_sha256_count == 0 || st->sha256_match) &&
      (st->expected_sha1_count == 0 || st->sha1_match)) {
    st->verdict = MXU_VERDICT_VERIFIED;
    return;
  }
  // A supported row verifies the file even when the build's own expectations did not match.
  if (kept && kept->supported) {  // 6
    st->verdict = MXU_VERDICT_VERIFIED;
    return;
  }
  if (!kept) {  // 7
    // Looks at data, not body: an archive of 4608 bytes also has 512 left over, and the header
    // skip would jump past its signature.
    if (const char* kind = archive_kind(data, size)) {
      st->verdict = MXU_VERDICT_ARCHIVE;
      snprintf(st->verdict_text, sizeof st->verdict_text,
               "This is a %s archive, not a %s. Extract it first, then select the %s file that "
               "was inside.",
               kind, media(st), media(st));
      return;
    }
  }
  // With nothing to measure against, the file is merely not verified. This comes before the
  // wrong-dump text, which would have no required ROM to name.
  if (!expectations && !has_supported_row(st)) {  // 8
    st->verdict = MXU_VERDICT_NOT_VERIFIED;
    return;
  }
  char required[640];  // 9
  mxu_verify_required_text(st, required);
  const char* game = empty(st->title) ? "This game" : st->title;
  char* text = st->verdict_text;
  const size_t cap = sizeof st->verdict_text;
  // mxu_verify_appendf writes after the text already present, so the buffer has to start empty.
  text[0] = 0;
  // A supported row has returned in step 6, so a row kept until here is a known but unsupported
  // dump.
  if (kept) {
    st->verdict = MXU_VERDICT_WRONG_DUMP;
    mxu_verify_appendf(text, cap, "This is %s. %s needs %s.",
                       empty(kept->name) ? "a different ROM" : kept->name, game, required);
    if (!empty(kept->note)) mxu_verify_appendf(text, cap, " %s", kept->note);
  } else if (digest_unconfigured(st)) {
    st->verdict = MXU_VERDICT_NOT_RECOGNIZED;
    mxu_verify_appendf(text, cap, k_unconfigured_text, media(st), media(st));
  } else {
    st->verdict = MXU_VERDICT_NOT_RECOGNIZED;
    char described[256] = {0};
    // The callback sees the body without its header, the same bytes that were hashed. Its text is
    // used only when it returns nonzero and wrote something.
    bool named = st->describe_dump_fn &&
                 st->describe_dump_fn(st->describe_dump_user, body, body_size, described,
                                      sizeof described) != 0;
    described[sizeof described - 1] = 0;
    if (named && described[0])
      mxu_verify_appendf(text, cap, "This file matches no known dump. %s %s needs %s.", described,
                         game, required);
    else
      mxu_verify_appendf(text, cap,
                         "This file matches no known dump: it may be another revision or "
                         "region, a hack, a translation or a bad dump. %s needs %s.",
                         game, required);
  }
  if (!empty(st->unknown_dump_hint)) mxu_verify_appendf(text, cap, " %s", st->unknown_dump_hint);
}

// Every digest the row carries must agree; one it leaves empty is skipped. A row with SHA-1 and
// CRC32 does not match on CRC32 alone, and a row with no digest matches nothing.
bool mxu_verify_dump_matches(const MxuKnownDump* row, const char* sha256, const char* sha1,
                             const char* crc32) {
  if (!row) return false;
  const char* want[3] = {row->sha256, row->sha1, row->crc32};
  const char* have[3] = {sha256, sha1, crc32};
  bool compared = false;
  for (int i = 0; i < 3; i++) {
    if (empty(want[i])) continue;
    if (empty(have[i]) || strcasecmp(want[i], have[i]) != 0) return false;
    compared = true;
  }
  return compared;
}

// ---- Texts and the report -----------------------------------------------

int32_t mxu_verify_appendf(char* buf, size_t size, const char* fmt, ...) {
  // Returns the length the text would have had, which can exceed the buffer: adding 20 characters
  // to "abc" in 16 bytes returns 23 and keeps 15. Callers that need the stored length must measure
  // it.
  if (!buf || size == 0) return 0;
  // An unterminated buffer gives len equal to size and is caught by the next test, so nothing is
  // written past it.
  size_t len = strnlen(buf, size);
  if (len + 1 >= size) return (int32_t)len;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf + len, size - len, fmt, ap);
  va_end(ap);
  if (n < 0) {
    // Drops whatever a failed format left behind, so the earlier text survives.
    buf[len] = 0;
    return (int32_t)len;
  }
  return (int32_t)(len + (size_t)n);
}

// Joins the supported rows with " or ", each with just one digest, SHA-256 before SHA-1 before
// CRC32. Only without such rows does it name the build's own expectation, the first of a list; out
// stays empty when there is none.
void mxu_verify_required_text(const MxuLauncherState* st, char out[640]) {
  const size_t cap = 640;
  out[0] = 0;
  bool any = false;
  for (int i = 0; i < st->known_dump_count; i++) {
    const MxuKnownDump* row = &st->known_dumps[i];
    if (!row->supported) continue;
    mxu_verify_appendf(out, cap, "%s%s", any ? " or " : "",
                       empty(row->name) ? "the supported ROM" : row->name);
    if (!empty(row->sha256))
      mxu_verify_appendf(out, cap, " (SHA-256 %s)", row->sha256);
    else if (!empty(row->sha1))
      mxu_verify_appendf(out, cap, " (SHA-1 %s)", row->sha1);
    else if (!empty(row->crc32))
      mxu_verify_appendf(out, cap, " (CRC32 %s)", row->crc32);
    any = true;
  }
  if (any) return;
  // Tested before the SHA-256 branch, which would otherwise print a digest that no file can match.
  if (digest_unconfigured(st)) {
    mxu_verify_appendf(out, cap, "a game digest configured in the build (none is)");
  } else if (st->expected_sha256_count > 0) {
    mxu_verify_appendf(out, cap, "the ROM it was built from (SHA-256 ");
    for (int i = 0; i < 32; i++) mxu_verify_appendf(out, cap, "%02x", st->expected_sha256[0][i]);
    mxu_verify_appendf(out, cap, ")");
  } else if (st->expected_sha1_count > 0 && !empty(st->expected_sha1[0])) {
    mxu_verify_appendf(out, cap, "the ROM it was built from (SHA-1 %s)", st->expected_sha1[0]);
  } else if (st->has_expected_crc32) {
    mxu_verify_appendf(out, cap, "the ROM it was built from (CRC32 %08X)", st->expected_crc32);
  }
}

int32_t mxu_verify_report(const MxuLauncherState* st, char out[2048]) {
  const size_t cap = 2048;
  const char* m = media(st);
  char verdict[64];
  switch (st->verdict) {
    case MXU_VERDICT_VERIFIED: snprintf(verdict, sizeof verdict, "%s verified", m); break;
    case MXU_VERDICT_NOT_VERIFIED: snprintf(verdict, sizeof verdict, "%s not verified", m); break;
    case MXU_VERDICT_WRONG_DUMP: snprintf(verdict, sizeof verdict, "Wrong %s", m); break;
    case MXU_VERDICT_NOT_RECOGNIZED:
      snprintf(verdict, sizeof verdict, "%s not recognized", m);
      break;
    case MXU_VERDICT_ARCHIVE: snprintf(verdict, sizeof verdict, "Archive, not a %s", m); break;
    case MXU_VERDICT_UNREADABLE: snprintf(verdict, sizeof verdict, "%s unreadable", m); break;
    default:
      // Handles MXU_VERDICT_NONE, where the wording depends on whether a file is selected. Both
      // formats take the one media word.
      snprintf(verdict, sizeof verdict, st->game_selected ? "%s not recognized" : "No %s loaded", m);
      break;
  }
  out[0] = 0;
  if (!empty(st->title)) mxu_verify_appendf(out, cap, "%s: %s\n", st->title, verdict);
  mxu_verify_appendf(out, cap, "File: %s\n", st->game_path[0] ? st->game_path : "(none)");
  // mxu_verify_image fills the three digests together, so the SHA-256 answers for all of them.
  if (st->file_sha256[0]) {
    mxu_verify_appendf(out, cap, "SHA-256: %s\n", st->file_sha256);
    mxu_verify_appendf(out, cap, "SHA-1: %s\n", st->file_sha1);
    mxu_verify_appendf(out, cap, "CRC32: %s\n", st->file_crc32);
  }
  if (st->identified_as[0]) mxu_verify_appendf(out, cap, "Identified as: %s\n", st->identified_as);
  char required[640];
  mxu_verify_required_text(st, required);
  if (required[0]) mxu_verify_appendf(out, cap, "Required: %s\n", required);
  if (st->verdict_text[0]) mxu_verify_appendf(out, cap, "%s\n", st->verdict_text);
  // Measured anew because the append results also count text that did not fit.
  return (int32_t)strlen(out);
}

// ---- Disc serials -------------------------------------------------------

void mxu_verify_disc_serial(MxuLauncherState* st) {
  // Tries three sources in turn: the disc callback, the console's own hook, then the default
  // serial. Other consoles return with their disc fields untouched.
  if (!is_disc_console(st)) return;
  st->disc_serial[0] = st->disc_region[0] = st->disc_title[0] = st->disc_track_note[0] = 0;
  st->disc_known = 0;
  st->disc_status = st->disc_tracks = st->disc_tracks_ok = st->disc_sbi_state = 0;
  MxuDiscInfo info;
  if (st->disc_info_fn && st->game_selected) {
    memset(&info, 0, sizeof info);
    if (st->disc_info_fn(st->game_path, &info)) {
      // Terminates the callback's texts before they are copied, limiting them to 15, 7, 64 and 159
      // characters.
      info.serial[15] = info.region[7] = info.title[64] = info.track_note[159] = 0;
      mxu_model_copy_text(st->disc_serial, sizeof st->disc_serial, info.serial);
      mxu_model_copy_text(st->disc_region, sizeof st->disc_region, info.region);
      st->disc_known = info.known != 0;
      st->disc_status = info.status;
      st->disc_tracks = info.tracks;
      st->disc_tracks_ok = info.tracks_ok;
      mxu_model_copy_text(st->disc_title, sizeof st->disc_title, info.title);
      mxu_model_copy_text(st->disc_track_note, sizeof st->disc_track_note, info.track_note);
      st->disc_sbi_state = info.sbi_state;
      return;
    }
  }
  // Cleared again, since a callback that returned false may have filled part of it.
  memset(&info, 0, sizeof info);
  if (st->console->disc_serial_fn && st->console->disc_serial_fn(st, &info)) return;
  if (!st->game_selected) return;
  mxu_model_copy_text(st->disc_serial, sizeof st->disc_serial, kMxuDefaultDiscSerial);
  mxu_model_copy_text(st->disc_region, sizeof st->disc_region,
                      empty(st->region) ? "NTSC-U" : st->region);
  st->disc_known = 1;
  st->disc_status = 1;
}

// ---- Disc sets and sibling names ----------------------------------------

static const char* slot_file(const MxuLauncherState* st, int i) {
  // A path set for the slot wins; an empty one falls back to the default path of the disc table.
  return st->disc_paths[i][0] ? st->disc_paths[i] : st->discs[i].default_path;
}

static int32_t slot_number(const MxuLauncherState* st, int i) {
  // Slots without a number count from one, so index 0 is disc 1.
  return st->discs[i].number > 0 ? st->discs[i].number : i + 1;
}

int32_t mxu_verify_count_located_discs(const MxuLauncherState* st) {
  int32_t n = 0;
  for (int i = 0; i < st->disc_count; i++) n += mxu_model_file_readable(slot_file(st, i));
  return n;
}

// For an SBI file the slot receives the path the pairing callback returns. On any failure the slot
// keeps its path and job_error tells why.
void mxu_verify_set_disc_slot(MxuLauncherState* st, int32_t i, const char* path) {
  if (i < 0 || i >= st->disc_count) return;
  char paired[512] = {0};
  if (ends_with_sbi(path)) {
    st->job_error[0] = 0;
    const char* disc = slot_file(st, i);
    if (!st->sbi_pair_fn || !mxu_model_file_readable(disc)) {
      mxu_model_copy_text(st->job_error, sizeof st->job_error, kSbiMessage);
      return;
    }
    bool ok = st->sbi_pair_fn(disc, path, paired, sizeof paired, st->job_error,
                              sizeof st->job_error);
    st->job_error[sizeof st->job_error - 1] = 0;
    if (!ok) return;
    paired[sizeof paired - 1] = 0;
    // paired is declared outside this block because path still points into it at the copy below.
    path = paired;
  }
  mxu_model_copy_text(st->disc_paths[i], sizeof st->disc_paths[i], path);
  // Setting the current disc also changes the selected game, so the whole selection runs again.
  // slot_file is asked anew because an empty path puts the slot back on its default.
  if (i == st->disc_index) {
    char file[512];
    mxu_model_copy_text(file, sizeof file, slot_file(st, i));
    mxu_verify_select_file(st, file);
  }
}

// Replaces every "word number" in the path and returns how many. "Game (Disc 1).cue" with "disc",
// a space and 1 to 2 gives "Game (Disc 2).cue" and 1. Zero leaves out as a plain copy of the path,
// or empty when an argument is missing or the result does not fit.
int32_t mxu_verify_guess_sibling_name(const char* path, const char* word, bool space,
                                      int32_t from, int32_t to, char out[512]) {
  out[0] = 0;
  if (!path || empty(word)) return 0;
  char number[16], replacement_number[16];
  snprintf(number, sizeof number, "%d", from);
  snprintf(replacement_number, sizeof replacement_number, "%d", to);
  size_t wlen = strlen(word), nlen = strlen(number);
  size_t len = 0;
  int32_t count = 0;
  auto put = [&](const char* s, size_t n) {
    // Stops at 511 characters, which keeps a byte for the terminator written after the loop.
    if (len + n >= 512) return false;
    memcpy(out + len, s, n);
    len += n;
    return true;
  };
  for (size_t i = 0; path[i];) {
    const char* p = path + i;
    size_t at = wlen;
    bool match = strncasecmp(p, word, wlen) == 0;
    // Moves at past the space, so that it points to the first digit in both spellings.
    if (match && space) match = p[at++] == ' ';
    if (match) match = strncmp(p + at, number, nlen) == 0;
    // A further digit means another number: looking for disc 1 must not hit "Disc 10".
    if (match) match = !(p[at + nlen] >= '0' && p[at + nlen] <= '9');
    if (match) {
      // Keeps the path's own spelling of the word.
      if (!put(p, wlen) || (space && !put(" ", 1)) ||
          !put(replacement_number, strlen(replacement_number))) {
        out[0] = 0;
        return 0;
      }
      i += at + nlen;
      count++;
    } else {
      if (!put(p, 1)) {
        out[0] = 0;
        return 0;
      }
      i++;
    }
  }
  out[len] = 0;
  return count;
}

// Takes the first slot with a readable file as the pattern and guesses the names of the missing
// discs from its path. Returns the number of slots filled, 0 when no slot is readable.
int32_t mxu_verify_autolocate_discs(MxuLauncherState* st) {
  if (st->disc_count < 2) return 0;
  int ref = -1;
  for (int i = 0; i < st->disc_count && ref < 0; i++)
    if (mxu_model_file_readable(slot_file(st, i))) ref = i;
  if (ref < 0) return 0;
  char ref_path[512];
  mxu_model_copy_text(ref_path, sizeof ref_path, slot_file(st, ref));
  int32_t ref_number = slot_number(st, ref);
  static const char* const kWords[2] = {"disc", "cd"};
  int32_t filled = 0;
  for (int i = 0; i < st->disc_count; i++) {
    if (i == ref || mxu_model_file_readable(slot_file(st, i))) continue;
    // A slot with the pattern's own number would be given the pattern's file a second time.
    if (slot_number(st, i) == ref_number) continue;
    bool done = false;
    for (int w = 0; w < 2 && !done; w++) {
      // Tries "disc 2", "disc2", "cd 2" and "cd2" in that order for disc 2, and the first readable
      // file wins.
      for (int sp = 1; sp >= 0 && !done; sp--) {
        char candidate[512];
        // The count must be above zero: without a replacement the candidate is the pattern's own
        // path, which is readable and would fill the wrong slot.
        if (mxu_verify_guess_sibling_name(ref_path, kWords[w], sp == 1, ref_number,
                                          slot_number(st, i), candidate) > 0 &&
            mxu_model_file_readable(candidate)) {
          // Goes through the slot setter so that filling the current slot also renews the
          // selection.
          mxu_verify_set_disc_slot(st, i, candidate);
          filled++;
          done = true;
        }
      }
    }
  }
  return filled;
}
