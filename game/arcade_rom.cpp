// The check that a file is the one supported dump, and its load.
#include <cstdio>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_machine.h"
#include "game/arcade_main.h"
#include "game/shared/arcade_shared.h"
#include "launcher/mxu_hash.h"
#include "platform/cyc_os.h"

// The supported dump's digest over its 16 KB PRG and then its 8 KB CHR.
static bool dump_digest(const uint8_t* prg, const uint8_t* chr) {
  MxuSha256 ctx;
  mxu_hash_sha256_init(&ctx);
  mxu_hash_sha256_update(&ctx, prg, 16384);
  mxu_hash_sha256_update(&ctx, chr, 8192);
  uint8_t digest[32];
  mxu_hash_sha256_final(&ctx, digest);
  char hex[65];
  mxu_hash_hex32(digest, hex);
  return strcmp(hex, g_arcade_rom_sha256) == 0;
}

bool arcade_rom_read_checked(const char* path, uint8_t* buffer) {
  // Never a FIFO or a folder: the open itself would wait.
  FILE* f = cyc_os_open_regular(path, nullptr);
  if (!f) return false;
  bool whole = fread(buffer, 1, k_arcade_rom_size, f) == k_arcade_rom_size && fgetc(f) == EOF && !ferror(f);
  fclose(f);
  if (!whole) return false;
  // NROM, one PRG and one CHR bank, no trainer; mirroring, battery and
  // four-screen bits are free.
  if (memcmp(buffer, "NES\x1A", 4) != 0 || buffer[4] != 1 || buffer[5] != 1 || (buffer[6] & 0xF4) != 0 ||
      (buffer[7] & 0xF0) != 0)
    return false;
  return dump_digest(buffer + 16, buffer + 16 + 16384);
}

bool arcade_rom_in_console() {
  // ROM bytes never change after the load, so the buffers still hold the
  // image's PRG and CHR.
  const CycCart& c = g_cyc_cart;
  return c.prg && c.chr && c.mapper == 0 && c.info.prg_rom_size == 16384 && c.info.chr_rom_size == 8192 &&
         !c.info.trainer && !c.chr_is_ram && dump_digest(c.prg, c.chr);
}

bool arcade_rom_is_valid(const char* path) {
  static uint8_t scratch[k_arcade_rom_size];
  return arcade_rom_read_checked(path, scratch);
}

bool arcade_rom_load() {
  static uint8_t image[k_arcade_rom_size];
  if (!g_arcade_rom_path[0] || !arcade_rom_read_checked(g_arcade_rom_path, image)) return false;
  return cyc_machine_load_cart(image, sizeof image);
}
