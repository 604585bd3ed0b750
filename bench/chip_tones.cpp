// Writes tone programs for the cartridge sound chips, one iNES image per
// chip, for the byte-for-byte guard: each sets up several generators, then
// about once a frame rewrites a few registers from a counter, so the runs
// pass through the chips' edges (5B envelope shapes, noise periods and the
// mixer; Namco 163 channel counts, wave lengths and its sound switch).
//   bench_chip_tones DIR   (writes DIR/tones_5b.nes, DIR/tones_n163.nes, DIR/tones_vrc6.nes)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/asm6502.h"

namespace {

using namespace cycasm;

// A register write: the value is `value` or, with `mask` set, the counter
// ANDed with `mask` and ORed with `value`.
struct Write {
  u16 address;
  u8 value;
  u8 mask = 0;
};

constexpr u8 zCount = 0x10;

void emit(Asm& a, const std::vector<Write>& writes) {
  for (const Write& w : writes) {
    if (w.mask) {
      a.op(LDA_Z, zCount);
      a.op(AND_I, w.mask);
      a.op(ORA_I, w.value);
    } else {
      a.op(LDA_I, w.value);
    }
    a.abs(STA_A, w.address);
  }
}

// 32 KB PRG (the program in its last 8 KB, which both boards fix at $E000)
// and 8 KB CHR; header bytes 6 and 7 name the mapper.
std::vector<u8> image(u16 mapper, const std::vector<Write>& setup, const std::vector<Write>& each) {
  std::vector<u8> img(16 + 32768 + 8192, 0);
  memcpy(img.data(), "NES\x1A\x02\x01", 6);
  img[6] = (u8)((mapper & 15) << 4);
  img[7] = (u8)(mapper & 0xF0);
  u8* prg = img.data() + 16;
  Asm a(0xE000);
  a.label("reset");
  a.op(SEI); a.op(CLD); a.op(LDX_I, 0xFF); a.op(TXS);
  a.op(LDA_I, 0); a.op(STA_Z, zCount);
  emit(a, setup);
  a.label("main");
  // About 30,000 cycles between rewrites.
  a.op(LDY_I, 24); a.op(LDX_I, 0);
  a.label("wait");
  a.op(DEX); a.br(BNE, "wait");
  a.op(DEY); a.br(BNE, "wait");
  a.op(INC_Z, zCount);
  emit(a, each);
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
void s5b(std::vector<Write>& w, u8 reg, u8 value, u8 mask = 0) {
  w.push_back({0xC000, reg});
  w.push_back({0xE000, value, mask});
}

std::vector<u8> tones_5b() {
  std::vector<Write> setup, each;
  // A: tone alone at a fixed level; B: tone and noise on the envelope; C:
  // noise alone at a fixed level.
  const u8 regs[14] = {0xFE, 0x00, 0xA0, 0x01, 0x40, 0x03, 0x05, 0x0C, 0x0F, 0x10, 0x0A, 0x40, 0x00, 0x0E};
  for (u8 r = 0; r < 14; r++) s5b(setup, r, regs[r]);
  s5b(each, 13, 0x00, 0x0F);  // every envelope shape in turn, restarted
  s5b(each, 6, 0x00, 0x1F);   // every noise period, 0 included
  s5b(each, 0, 0x00, 0xFF);   // A's period, 0 included
  s5b(each, 7, 0x00, 0x3F);   // every mixer setting
  s5b(each, 10, 0x00, 0x1F);  // C on the envelope or at each fixed level
  s5b(each, 12, 0x00, 0x01);  // envelope period 64 or 320
  return image(69, setup, each);
}

// Namco 163: $F800 the sound address (bit 7 auto-increment), $4800 data.
std::vector<u8> tones_n163() {
  std::vector<Write> setup, each;
  setup.push_back({0xE000, 0x00});  // sound on
  setup.push_back({0xF800, 0x80});
  // Two waves: a ramp at nibble 0, a square-ish one at nibble 32.
  for (u32 i = 0; i < 16; i++) setup.push_back({0x4800, (u8)((2 * i + 1) << 4 | 2 * i)});
  for (u32 i = 0; i < 16; i++) setup.push_back({0x4800, (u8)(i < 8 ? 0xFF : 0x11)});
  for (u32 i = 32; i < 64; i++) setup.push_back({0x4800, (u8)(i * 37)});
  // Eight channels: frequency, phase, length and wave, volume; the last
  // volume byte holds the channel count (8).
  for (u32 ch = 0; ch < 8; ch++) {
    const u32 f = 0x1800 + ch * 0x0D31;
    const u8 r[8] = {(u8)f, 0, (u8)(f >> 8), 0, (u8)(ch & 1 ? 0xE0 : 0xE0 | 1), 0, (u8)(ch & 1 ? 32 : 0),
                     (u8)(ch == 7 ? 0x7F : 8 + ch)};
    for (u8 v : r) setup.push_back({0x4800, v});
  }
  each.push_back({0xF800, 0x7F});
  each.push_back({0x4800, 0x0C, 0x70});  // every channel count, 1 to 8
  each.push_back({0xF800, 0x7C});
  each.push_back({0x4800, 0x00, 0xFC});  // the last channel's length, every one
  each.push_back({0xF800, 0x46});
  each.push_back({0x4800, 0x00, 0xFF});  // the first channel's wave address
  each.push_back({0xE000, 0x00, 0x40});  // the sound switched off and on
  return image(19, setup, each);
}

// VRC6 (mapper 24): two pulses and the saw, with duty, halt and the
// frequency shift rewritten.
std::vector<u8> tones_vrc6() {
  std::vector<Write> setup = {{0x9003, 0x00}, {0x9000, 0x3F}, {0x9001, 0xC0}, {0x9002, 0x81}, {0xA000, 0x9A},
                              {0xA001, 0x70}, {0xA002, 0x82}, {0xB000, 0x22}, {0xB001, 0x40}, {0xB002, 0x83}};
  std::vector<Write> each = {{0x9000, 0x0F, 0xF0}, {0x9003, 0x00, 0x07}, {0xB001, 0x00, 0xFF}, {0xA002, 0x02, 0x80}};
  return image(24, setup, each);
}

bool write(const std::string& path, const std::vector<u8>& img) {
  if (img.empty()) {
    fprintf(stderr, "%s: the program does not assemble\n", path.c_str());
    return false;
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  const bool ok = fwrite(img.data(), 1, img.size(), f) == img.size();
  if (fclose(f) != 0 || !ok) {
    perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_chip_tones DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = write(dir + "/tones_5b.nes", tones_5b()) && write(dir + "/tones_n163.nes", tones_n163()) &&
                  write(dir + "/tones_vrc6.nes", tones_vrc6());
  return ok ? 0 : 1;
}
