// The tiny NROM cartridge the window tests run: its program only loops,
// rendering off.
#pragma once

#include <cstring>
#include <vector>

#include "core/cyc_types.h"

inline std::vector<u8> tiny_cart() {
  std::vector<u8> img(16 + 16384 + 8192, 0);
  memcpy(img.data(), "NES\x1a", 4);
  img[4] = 1;  // 16 KB PRG
  img[5] = 1;  // 8 KB CHR
  u8* prg = &img[16];
  const u8 code[] = {0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x4C, 0x05, 0xC0};  // SEI CLD LDX #$FF TXS loop: JMP loop
  memcpy(prg, code, sizeof code);
  for (int v = 0x3FFA; v < 0x4000; v += 2) {
    prg[v] = 0x00;
    prg[v + 1] = 0xC0;
  }
  return img;
}
