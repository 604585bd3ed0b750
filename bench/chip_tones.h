// Tone programs for the cartridge sound chips, one iNES image per chip
// (bench_chip_tones writes them for the byte-for-byte guard; the core tests
// run them): each sets up several generators, then every 7,700 cycles or so
// rewrites registers from a counter, so a run of 40 frames passes through
// the chips' edges (5B envelope shapes and periods, noise periods and the
// mixer; Namco 163 channel counts, wave lengths and addresses and its sound
// switch; VRC6 and VRC7 enables, keys and resets).
#pragma once

#include <cstring>
#include <vector>

#include "bench/asm6502.h"
#include "core/cyc_types.h"

namespace chip_tones {

// A register write: `value`, or with `mask` set the counter shifted right by
// `shift`, ANDed with `mask` and ORed with `value`.
struct Write {
  u16 address;
  u8 value;
  u8 mask = 0;
  u8 shift = 0;
};

// A program: the board, the writes once at reset, and the rewrites.
struct Program {
  u16 mapper;
  std::vector<Write> setup, each;
};

constexpr u8 zCount = 0x10;

inline void emit(cycasm::Asm& a, const std::vector<Write>& writes) {
  using namespace cycasm;
  for (const Write& w : writes) {
    if (w.mask) {
      a.op(LDA_Z, zCount);
      for (u32 i = 0; i < w.shift; i++) a.op(LSR);
      a.op(AND_I, w.mask);
      a.op(ORA_I, w.value);
    } else {
      a.op(LDA_I, w.value);
    }
    a.abs(STA_A, w.address);
  }
}

// 32 KB PRG (the program in its last 8 KB, which the chip boards fix at
// $E000) and 8 KB CHR; header bytes 6 and 7 name the mapper. Empty if the
// program does not assemble.
inline std::vector<u8> image(const Program& p) {
  using namespace cycasm;
  const u16 mapper = p.mapper;
  std::vector<u8> img(16 + 32768 + 8192, 0);
  memcpy(img.data(), "NES\x1A\x02\x01", 6);
  img[6] = (u8)((mapper & 15) << 4);
  img[7] = (u8)(mapper & 0xF0);
  u8* prg = img.data() + 16;
  Asm a(0xE000);
  a.label("reset");
  a.op(SEI); a.op(CLD); a.op(LDX_I, 0xFF); a.op(TXS);
  a.op(LDA_I, 0); a.op(STA_Z, zCount);
  emit(a, p.setup);
  a.label("main");
  a.op(LDY_I, 6); a.op(LDX_I, 0);
  a.label("wait");
  a.op(DEX); a.br(BNE, "wait");
  a.op(DEY); a.br(BNE, "wait");
  a.op(INC_Z, zCount);
  emit(a, p.each);
  a.abs(JMP, "main");
  a.label("irq");
  a.op(RTI);
  const std::vector<u8> code = a.bytes();
  if (code.empty() || code.size() > 0x1F00) return {};
  memcpy(prg + 0x6000, code.data(), code.size());
  const u16 vec[3] = {a.addr("irq"), a.addr("reset"), a.addr("irq")};
  for (u32 i = 0; i < 3; i++) {
    prg[0x7FFA + 2 * i] = (u8)vec[i];
    prg[0x7FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  return img;
}

// 5B: register select at $C000, data at $E000.
inline void s5b(std::vector<Write>& w, u8 reg, u8 value, u8 mask = 0, u8 shift = 0) {
  w.push_back({0xC000, reg});
  w.push_back({0xE000, value, mask, shift});
}

inline Program program_5b() {
  Program p{69, {}, {}};
  std::vector<Write>& setup = p.setup;
  std::vector<Write>& each = p.each;
  // A: tone alone at a fixed level; B: tone and noise on the envelope; C:
  // noise alone at a fixed level.
  const u8 regs[14] = {0xFE, 0x00, 0xA0, 0x01, 0x40, 0x03, 0x05, 0x0C, 0x0F, 0x10, 0x0A, 0x02, 0x00, 0x0E};
  for (u8 r = 0; r < 14; r++) s5b(setup, r, regs[r]);
  s5b(each, 11, 0x00, 0x07, 4);  // envelope periods 0-7 (a ramp ends within a rewrite)
  s5b(each, 13, 0x00, 0x0F);     // every shape with each of them, restarted
  s5b(each, 6, 0x00, 0x1F);      // every noise period, 0 included
  s5b(each, 0, 0x00, 0xFF);      // A's period, 0 included
  s5b(each, 7, 0x00, 0x3F, 2);   // every mixer setting
  s5b(each, 10, 0x00, 0x1F, 1);  // C on the envelope or at each fixed level
  return p;
}

// Namco 163: $F800 the sound address (bit 7 auto-increment), $4800 data.
inline Program program_n163() {
  Program p{19, {}, {}};
  std::vector<Write>& setup = p.setup;
  std::vector<Write>& each = p.each;
  setup.push_back({0xE000, 0x00});  // sound on
  setup.push_back({0xF800, 0x80});
  // Two waves: a ramp at nibble 0, a square-ish one at nibble 32; then noise.
  for (u32 i = 0; i < 16; i++) setup.push_back({0x4800, (u8)((2 * i + 1) << 4 | 2 * i)});
  for (u32 i = 0; i < 16; i++) setup.push_back({0x4800, (u8)(i < 8 ? 0xFF : 0x11)});
  for (u32 i = 32; i < 64; i++) setup.push_back({0x4800, (u8)(i * 37)});
  // Eight channels: frequency, phase, length (32) and wave, volume; the
  // last volume byte holds the channel count (8). Channels 1, 2 and 4-6 are
  // silent, so that the output holds across steps of several channels.
  const u8 volume[8] = {6, 0, 0, 10, 0, 0, 0, 0x7F};
  for (u32 ch = 0; ch < 8; ch++) {
    const u32 f = 0x1800 + ch * 0x0D31;
    const u8 r[8] = {(u8)f, 0, (u8)(f >> 8), 0, (u8)(ch & 1 ? 0xE0 : 0xE1), 0, (u8)(ch & 1 ? 32 : 0), volume[ch]};
    for (u8 v : r) setup.push_back({0x4800, v});
  }
  each.push_back({0xF800, 0x7F});
  each.push_back({0x4800, 0x0C, 0x70});  // every channel count, 1 to 8
  each.push_back({0xF800, 0x7C});
  each.push_back({0x4800, 0x00, 0xFC});  // the last channel's length, every one
  each.push_back({0xF800, 0x46});
  each.push_back({0x4800, 0x00, 0xFF, 1});  // the first channel's wave, over the registers too
  each.push_back({0xE000, 0x00, 0x40, 1});  // the sound off and on again
  return p;
}

// VRC6 (mapper 24): two pulses and the saw, with duty, halt, the frequency
// shift and an enable rewritten.
inline Program program_vrc6() {
  return {24,
          {{0x9003, 0x00}, {0x9000, 0x3F}, {0x9001, 0xC0}, {0x9002, 0x81},
           {0xA000, 0x9A}, {0xA001, 0x70}, {0xA002, 0x82}, {0xB000, 0x22}, {0xB001, 0x40}, {0xB002, 0x83}},
          {{0x9000, 0x0F, 0xF0}, {0x9003, 0x00, 0x07, 2}, {0xB001, 0x00, 0xFF}, {0xA002, 0x02, 0x80}}};
}

// VRC7 (mapper 85): $9010 the register, $9030 data. A custom instrument and
// two built-in ones on three channels; one channel keyed on and off, one's
// instrument and volume rewritten, and the sound reset ($E000 bit 6).
inline Program program_vrc7() {
  Program p{85, {}, {}};
  const u8 regs[][2] = {{0x00, 0x21}, {0x01, 0x21}, {0x02, 0x1A}, {0x03, 0x07}, {0x04, 0xF2}, {0x05, 0xF4},
                        {0x06, 0x24}, {0x07, 0x35}, {0x10, 0x00}, {0x30, 0x00}, {0x20, 0x19}, {0x11, 0x80},
                        {0x31, 0x32}, {0x21, 0x17}, {0x12, 0x40}, {0x32, 0x73}, {0x22, 0x1A}};
  for (const auto& r : regs) {
    p.setup.push_back({0x9010, r[0]});
    p.setup.push_back({0x9030, r[1]});
  }
  p.each = {{0x9010, 0x20}, {0x9030, 0x09, 0x10}, {0x9010, 0x31}, {0x9030, 0x00, 0xFF, 1},
            {0xE000, 0x00, 0x40, 2}};
  return p;
}

}  // namespace chip_tones
