// Finding and checking the disk system's BIOS; telling disk images from
// cartridge images.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_image.h"
#include "core/fds/cyc_fds.h"
#include "platform/cyc_os.h"

// Folders, devices and pipes count as unreadable (a pipe would block the start).
static FILE* open_regular(const char* path) { return cyc_os_open_regular(path, nullptr); }

// "<bios without extension>.toml": crc32 and size lines, the last match wins.
static void read_side_file(const char* path, CycFdsBiosCheck* r) {
  char toml[1024];
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  // The later of the two separators wins, so a dot in a folder name is not taken for the
  // extension: "a.d/bios" has no dot after the slash and gives "a.d/bios.toml".
  const char* base = slash > back ? slash : back;
  const char* dot = std::strrchr(base ? base : path, '.');
  const size_t stem = dot ? (size_t)(dot - path) : std::strlen(path);
  // The longest stem that fits is 1018 characters: with ".toml" and its final zero that fills all
  // 1024 bytes.
  if (stem + 5 > sizeof toml - 1) return;
  std::memcpy(toml, path, stem);
  std::memcpy(toml + stem, ".toml", 6);
  FILE* f = open_regular(toml);
  if (!f) return;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned v;
    // The number may be bare or quoted. A size line can only make the check stricter, since the
    // file must also match CYC_FDS_BIOS_SIZE.
    if (std::sscanf(line, " crc32 = 0x%x", &v) == 1 || std::sscanf(line, " crc32 = \"0x%x\"", &v) == 1)
      r->expected_crc = v;
    else if (std::sscanf(line, " size = %u", &v) == 1)
      r->expected_size = v;
  }
  std::fclose(f);
}

// Returns r->status: 0 for a match, 1 for an unreadable file, 2 for other contents. A nonzero
// expected_crc wins outright; with 0 the built-in CRC holds unless the side file replaces it. With
// keep_data, r->data is a malloc'd copy left to the caller. The struct is wiped first, so a block
// from an earlier check must be released before reusing it.
i32 cyc_fds_bios_check(const char* path, u32 expected_crc, bool keep_data, CycFdsBiosCheck* r) {
  std::memset(r, 0, sizeof *r);
  std::snprintf(r->path, sizeof r->path, "%s", path ? path : "");
  r->expected_size = CYC_FDS_BIOS_SIZE;
  r->expected_crc = expected_crc;
  if (expected_crc == 0) {
    r->expected_crc = CYC_FDS_BIOS_CRC;
    if (r->path[0]) read_side_file(r->path, r);
  }
  FILE* f = open_regular(r->path);
  if (!f) {
    r->status = 1;
    std::snprintf(r->text, sizeof r->text, "Cannot read %s", r->path[0] ? r->path : "(no file)");
    return r->status;
  }
  // Only the first CYC_FDS_BIOS_SIZE bytes are kept, while the count and CRC run over the whole
  // file, so an oversized file is reported with its real figures.
  u8 kept[CYC_FDS_BIOS_SIZE];
  u8 chunk[4096];
  u32 crc = 0;
  u64 n = 0;
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    crc = cyc_cart_crc32(crc, chunk, got);
    for (size_t i = 0; i < got && n + i < CYC_FDS_BIOS_SIZE; i++) kept[n + i] = chunk[i];
    n += got;
  }
  std::fclose(f);
  r->size = n;
  r->crc = crc;
  if (n == r->expected_size && n == CYC_FDS_BIOS_SIZE && crc == r->expected_crc) {
    r->status = 0;
    std::snprintf(r->text, sizeof r->text, "FDS BIOS OK (CRC %08X)", crc);
    if (keep_data) {
      r->data = (u8*)std::malloc(CYC_FDS_BIOS_SIZE);
      // If this allocation fails, the status stays 0 and data stays null, so callers must test the
      // pointer too.
      if (r->data) std::memcpy(r->data, kept, CYC_FDS_BIOS_SIZE);
    }
  } else {
    r->status = 2;
    std::snprintf(r->text, sizeof r->text, "Not the FDS BIOS: %zu bytes, CRC %08X (expected %u bytes, CRC %08X)",
                  (size_t)n, crc, r->expected_size, r->expected_crc);
  }
  return r->status;
}

// A command line path shuts out the other two. Otherwise the config file comes before the game's.
// Unreadable candidates are passed over, but the first readable one decides even when its contents
// are wrong.
i32 cyc_fds_bios_resolve(const CycFdsBiosSources* s, bool keep_data, CycFdsBiosCheck* r) {
  struct Candidate {
    const char* path;
    const char* source;
  } list[2];
  u32 count = 0;
  const bool cli = s->cli_path && s->cli_path[0];
  if (cli) {
    list[count++] = {s->cli_path, "--fds-bios"};
  } else {
    if (s->config_path && s->config_path[0]) list[count++] = {s->config_path, "config.ini [FDS] Bios"};
    if (s->game_path && s->game_path[0]) list[count++] = {s->game_path, "game.toml [fds] bios"};
  }
  bool config_gone = false;
  for (u32 i = 0; i < count; i++) {
    const bool is_config = !cli && list[i].path == s->config_path;
    FILE* f = open_regular(list[i].path);
    if (!f) {
      if (is_config) config_gone = true;
      continue;
    }
    std::fclose(f);
    // The file could be opened just above; status 1 means it no longer can, so the next candidate
    // gets its turn.
    if (cyc_fds_bios_check(list[i].path, s->expected_crc, keep_data, r) == 1) continue;
    r->source = list[i].source;
    // A mismatch, or any result from the config file, keeps the text the check wrote; other
    // matches also name their source.
    if (r->status == 2 || is_config) return r->status;
    std::snprintf(r->text, sizeof r->text, "%sFDS BIOS OK (CRC %08X), from %s",
                  config_gone ? "The selected file is gone; " : "", r->crc, r->source);
    return r->status;
  }
  std::memset(r, 0, sizeof *r);
  r->status = 1;
  r->source = cli ? "--fds-bios" : nullptr;
  if (cli) std::snprintf(r->text, sizeof r->text, "Cannot read --fds-bios %s", s->cli_path);
  else std::snprintf(r->text, sizeof r->text, "%sNo FDS BIOS selected", config_gone ? "The selected file is gone. " : "");
  return r->status;
}

bool cyc_fds_path_is_qd(const char* path) {
  if (!path) return false;
  const char* dot = std::strrchr(path, '.');
  return dot && (std::strcmp(dot, ".qd") == 0 || std::strcmp(dot, ".QD") == 0);
}

// The cartridge parser goes first, and the disk probe sees only what it turns down. A .qd name
// forces mode 3; otherwise the contents decide.
bool cyc_file_is_disk_image(const char* path) {
  u64 n = 0;
  u8* data = cyc_image_read(path, &n);
  if (!data || n == 0) {
    std::free(data);
    return false;
  }
  CycCartInfo info;
  bool disk = false;
  if (!cyc_cart_parse_image(data, (size_t)n, &info)) {
    CycFdsProbe p;
    disk = cyc_fds_image_probe(data, n, cyc_fds_path_is_qd(path) ? 3 : 0, &p);
  }
  std::free(data);
  return disk;
}
