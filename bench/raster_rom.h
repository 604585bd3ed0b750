// The raster benchmark cartridge: an NROM program that, every frame, sends
// its sprites by OAM DMA, waits for the sprite 0 hit near the top, then
// changes the scroll in twelve bands down the picture with the four-write
// $2006/$2005/$2005/$2006 split raster demos use, plus a wave of $2005 writes
// inside each band, all from the NMI handler. The background is a busy
// nametable over varied tiles, with eight moving sprites over it.
#pragma once

#include <cstring>
#include <vector>

#include "bench/asm6502.h"
#include "core/cyc_types.h"

namespace raster_rom {

constexpr u32 kBands = 12;
// Zero page: frame count, spin counter, band index, the hit wait's counter.
enum : u8 { zFrame = 0x10, zSpin, zBand, zS0 };
// ROM data: palette, the split tables (16 entries each: $2006 high, $2005 Y,
// $2005 X, $2006 low), the wave of X values, the sprite page.
constexpr u16 kPalette = 0xE000, kSplit = 0xE100, kWave = 0xE180, kSprites = 0xE200;

// The 40 KB iNES image (32 KB PRG, 8 KB CHR); empty if it does not assemble.
inline std::vector<u8> image() {
  using namespace cycasm;
  std::vector<u8> img(16 + 32768 + 8192, 0xFF);
  memcpy(img.data(), "NES\x1A\x02\x01\x00\x00", 8);
  memset(img.data() + 8, 0, 8);
  u8* prg = img.data() + 16;
  u8* chr = prg + 32768;
  // Tiles: plane bytes from the tile and row, so every tile differs; tile
  // $FF of the sprite table is solid for the hit.
  for (u32 i = 0; i < 8192; i++) {
    const u32 t = i >> 4, r = i & 7, plane = (i >> 3) & 1;
    chr[i] = (u8)((t * 0x3B + r * 0x47 + plane * 0x91) ^ (r & 1 ? 0xAA : 0x35));
  }
  memset(chr + 0x1FF0, 0xFF, 16);

  Asm a(0x8000);
  a.label("reset");
  emit_reset_start(a);
  // Palette, then both nametables: tile = low address byte EOR page * 29.
  a.op(LDA_I, 0x3F); a.abs(STA_A, 0x2006); a.op(LDA_I, 0); a.abs(STA_A, 0x2006); a.op(TAX);
  a.label("pal");
  a.abs(LDA_AX, kPalette); a.abs(STA_A, 0x2007); a.op(INX); a.op(CPX_I, 32); a.br(BNE, "pal");
  a.op(LDA_I, 0x20); a.abs(STA_A, 0x2006); a.op(LDA_I, 0); a.abs(STA_A, 0x2006); a.op(TAX);
  a.op(LDY_I, 8);
  a.label("page");
  a.op(STY_Z, zBand);
  a.label("nt");
  a.op(TXA); a.op(EOR_Z, zBand); a.op(ADC_Z, zBand); a.abs(STA_A, 0x2007); a.op(INX);
  a.br(BNE, "nt"); a.op(DEY); a.br(BNE, "page");
  a.label("spr");
  a.abs(LDA_AX, kSprites); a.abs(STA_AX, 0x0200); a.op(INX); a.br(BNE, "spr");
  a.op(LDA_I, 0x88); a.abs(STA_A, 0x2000);  // NMI on, sprites from $1000
  a.op(LDA_I, 0x1E); a.abs(STA_A, 0x2001);
  a.label("main");
  a.op(INC_Z, zSpin); a.abs(JMP, "main");

  a.label("nmi");
  a.op(PHA); a.op(TXA); a.op(PHA); a.op(TYA); a.op(PHA);
  a.op(LDA_I, 0); a.abs(STA_A, 0x2003); a.op(LDA_I, 2); a.abs(STA_A, 0x4014);
  // The top of the picture scrolls with the frame count.
  a.op(LDA_Z, zFrame); a.abs(STA_A, 0x2005); a.op(LDA_I, 0); a.abs(STA_A, 0x2005);
  a.op(LDA_I, 0x88); a.abs(STA_A, 0x2000);
  // Sprites 1-7 move right, each a pixel a frame.
  a.op(LDX_I, 4);
  a.label("move");
  a.abs(INC_AX, 0x0203); a.op(TXA); a.op(CLC); a.op(ADC_I, 4); a.op(TAX); a.op(CPX_I, 32);
  a.br(BNE, "move");
  emit_sprite0_wait(a, "bands", "done");
  // Each band: the split (new nametable, Y and X), then a wave of $2005
  // X writes about a line apart, 14 lines in all.
  a.label("bands");
  a.op(LDA_I, 0); a.op(STA_Z, zBand);
  a.label("band");
  a.op(LDA_Z, zBand); a.op(CLC); a.op(ADC_Z, zFrame); a.op(AND_I, 15); a.op(TAX);
  a.abs(LDA_AX, kSplit); a.abs(STA_A, 0x2006);
  a.abs(LDA_AX, kSplit + 16); a.abs(STA_A, 0x2005);
  a.abs(LDA_AX, kSplit + 32); a.abs(STA_A, 0x2005);
  a.abs(LDA_AX, kSplit + 48); a.abs(STA_A, 0x2006);
  a.op(LDY_I, 13);
  a.label("wave");
  a.op(TYA); a.op(CLC); a.op(ADC_Z, zFrame); a.op(AND_I, 31); a.op(TAX);
  a.abs(LDA_AX, kWave); a.abs(STA_A, 0x2005); a.abs(STA_A, 0x2005);
  a.op(LDX_I, 18);
  a.label("line");
  a.op(DEX); a.br(BNE, "line");
  a.op(DEY); a.br(BNE, "wave");
  a.op(INC_Z, zBand); a.op(LDA_Z, zBand); a.op(CMP_I, (u8)kBands); a.br(BNE, "band");
  a.label("done");
  a.op(INC_Z, zFrame);
  a.op(PLA); a.op(TAY); a.op(PLA); a.op(TAX); a.op(PLA);
  a.label("irq");
  a.op(RTI);

  const std::vector<u8> code = a.bytes();
  if (code.empty() || code.size() > kPalette - 0x8000) return {};
  memcpy(prg, code.data(), code.size());
  for (u32 i = 0; i < 32; i++) prg[kPalette - 0x8000 + i] = (u8)((i * 11 + 5) & 0x3F);
  for (u32 i = 0; i < 16; i++) {
    const u32 x = (i * 37 + 11) & 0xFF, y = (i * 53 + 7) % 240, nt = i & 3;
    prg[kSplit - 0x8000 + i] = (u8)(nt << 2);
    prg[kSplit - 0x8000 + 16 + i] = (u8)y;
    prg[kSplit - 0x8000 + 32 + i] = (u8)x;
    prg[kSplit - 0x8000 + 48 + i] = (u8)(((y & 0xF8) << 2 | x >> 3) & 0xFF);
  }
  // A sine-like wave of 32 horizontal scroll values.
  const u8 wave[8] = {0, 3, 6, 8, 9, 8, 6, 3};
  for (u32 i = 0; i < 32; i++) prg[kWave - 0x8000 + i] = (u8)(i < 16 ? wave[i & 7] : 256 - wave[i & 7]);
  // Sprite 0 (solid) on line 31 over the background, sprites 1-7 spread
  // along two rows, the rest parked below the picture.
  u8* s = prg + (kSprites - 0x8000);
  memset(s, 0xF0, 256);
  s[0] = 30, s[1] = 0xFF, s[2] = 0, s[3] = 120;
  for (u32 i = 1; i < 8; i++) {
    s[i * 4] = (u8)(i < 4 ? 60 : 150);
    s[i * 4 + 1] = (u8)(i * 9);
    s[i * 4 + 2] = (u8)((i & 3) | (i & 4 ? 0x40 : 0));
    s[i * 4 + 3] = (u8)(i * 33);
  }
  const u16 vec[3] = {a.addr("nmi"), a.addr("reset"), a.addr("irq")};
  for (u32 i = 0; i < 3; i++) {
    prg[0x7FFA + 2 * i] = (u8)vec[i];
    prg[0x7FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  return img;
}

}  // namespace raster_rom
