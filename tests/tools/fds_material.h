// Synthetic disk-system material for the tests: a small 6502 assembler, a
// loader BIOS that reads the disk through the adapter's registers as the
// real one does, and a one-side demo disk (picture, tone, result at $6000).
//
// Sections: assembler; BIOS; demo program; disk sides; CRC-32 forcing.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fds_material {

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;

// ---- assembler -------------------------------------------------------------------

// Emits bytes at an origin; labels may be used before they are placed.
struct Asm {
  u16 org;
  std::vector<u8> code;
  std::map<std::string, u16> labels;
  struct Fix {
    size_t at;
    std::string label;
    bool relative;
    int part = 0;  // 1 the low byte alone, 2 the high byte alone
  };
  std::vector<Fix> fixes;

  explicit Asm(u16 origin) : org(origin) {}
  u16 pc() const { return (u16)(org + code.size()); }
  void label(const std::string& name) { labels[name] = pc(); }
  void b(std::initializer_list<int> bytes) {
    for (int v : bytes) code.push_back((u8)v);
  }
  void op(u8 opcode, u16 operand) { b({opcode, operand & 0xFF, operand >> 8}); }
  void op8(u8 opcode, u8 operand) { b({opcode, operand}); }
  void branch(u8 opcode, const std::string& target) {
    b({opcode, 0});
    fixes.push_back({code.size() - 1, target, true});
  }
  // An immediate operand: the low (half 1) or high (half 2) byte of a label.
  void imm(u8 opcode, const std::string& target, int part) {
    b({opcode, 0});
    fixes.push_back({code.size() - 1, target, false, part});
  }
  void jump(u8 opcode, const std::string& target) {
    b({opcode, 0, 0});
    fixes.push_back({code.size() - 2, target, false});
  }
  // Common forms.
  void lda(u8 v) { op8(0xA9, v); }
  void sta(u16 a) { op(0x8D, a); }
  void ldaa(u16 a) { op(0xAD, a); }
  void stz(u8 zp) { op8(0x85, zp); }
  void wait_vblank(const std::string& name) {
    label(name);
    op(0x2C, 0x2002);   // BIT $2002
    branch(0x10, name); // BPL
  }
  // Resolves the labels; false when one is missing or out of branch range.
  bool finish() {
    for (const Fix& f : fixes) {
      auto it = labels.find(f.label);
      if (it == labels.end()) return false;
      if (f.relative) {
        const int d = (int)it->second - (int)(org + f.at + 1);
        if (d < -128 || d > 127) return false;
        code[f.at] = (u8)(int8_t)d;
      } else if (f.part) {
        code[f.at] = (u8)(f.part == 1 ? it->second & 0xFF : it->second >> 8);
      } else {
        code[f.at] = (u8)(it->second & 0xFF);
        code[f.at + 1] = (u8)(it->second >> 8);
      }
    }
    return true;
  }
};

// ---- CRC-32 forcing ------------------------------------------------------------------

inline u32 crc32_table(u32 i) {
  u32 c = i;
  for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  return c;
}

inline u32 crc32(const u8* p, size_t n) {
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) c = (c >> 8) ^ crc32_table((c ^ p[i]) & 0xFF);
  return ~c;
}

// One CRC register step backwards over byte b.
inline u32 crc32_back(u32 after, u8 b) {
  for (u32 i = 0; i < 256; i++) {
    const u32 t = crc32_table(i);
    if ((t >> 24) == (after >> 24)) return ((after ^ t) << 8) | (i ^ b);
  }
  return 0;
}

// Sets the four bytes at `at` so that the CRC-32 of the whole buffer is target.
inline void crc32_force(std::vector<u8>& data, size_t at, u32 target) {
  u32 before = 0xFFFFFFFFu;
  for (size_t i = 0; i < at; i++) before = (before >> 8) ^ crc32_table((before ^ data[i]) & 0xFF);
  u32 reg = ~target;
  for (size_t i = data.size(); i > at + 4; i--) reg = crc32_back(reg, data[i - 1]);
  for (int k = 0; k < 4; k++) reg = crc32_back(reg, 0);
  const u32 x = reg ^ before;
  for (int k = 0; k < 4; k++) data[at + k] = (u8)(x >> (8 * k));
}

// ---- BIOS ------------------------------------------------------------------------------

constexpr u32 k_bios_crc = 0x5E607DCFu;
constexpr size_t k_bios_patch = 0x1FF0;  // $FFF0-$FFF3, never executed

// An 8 KB loader at $E000: motor on, then for each block wait for the mark,
// take the block's bytes on the transfer flag, check the CRC in $4030; the
// boot file (the first file) is loaded and run. A bad CRC stops it.
constexpr u16 k_id_check = 0xE445;  // the disk-ID check routine: JSR $E6E3, RTS

inline std::vector<u8> bios(bool forced = true, std::map<std::string, u16>* labels = nullptr) {
  Asm a(0xE000);
  a.label("reset");
  a.b({0x78, 0xD8, 0xA2, 0xFF, 0x9A});  // SEI CLD LDX #$FF TXS
  a.lda(0);
  a.sta(0x2000);
  a.sta(0x2001);
  a.wait_vblank("v1");
  a.wait_vblank("v2");
  a.lda(0x03);
  a.sta(0x4023);  // disk and sound registers on
  a.lda(0x05);
  a.sta(0x4025);  // motor on, read mode
  auto block = [&](u16 dest, u16 count) {
    a.lda(dest & 0xFF); a.stz(0x00);
    a.lda(dest >> 8); a.stz(0x01);
    a.lda(count & 0xFF); a.stz(0x02);
    a.lda(count >> 8); a.stz(0x03);
    a.jump(0x20, "read_block");
  };
  block(0x0200, 56);  // disk information
  block(0x0240, 2);   // file amount
  block(0x0300, 16);  // first file header
  // File data: the block code lands just below the load address.
  a.ldaa(0x030B); a.b({0x38}); a.op8(0xE9, 1); a.stz(0x00);   // SEC SBC #1
  a.ldaa(0x030C); a.op8(0xE9, 0); a.stz(0x01);
  a.ldaa(0x030D); a.b({0x18}); a.op8(0x69, 1); a.stz(0x02);   // CLC ADC #1
  a.ldaa(0x030E); a.op8(0x69, 0); a.stz(0x03);
  a.jump(0x20, "read_block");
  a.lda(0x06);
  a.sta(0x4025);            // motor off
  a.op(0x6C, 0x030B);       // JMP (load address)

  // read_block: count bytes ($02/$03) to ($00),Y after the next mark.
  a.label("read_block");
  a.lda(0x05); a.sta(0x4025);  // rw_start 0 for a byte or more: forget the block
  a.b({0xA2, 40});
  a.label("gap"); a.b({0xCA}); a.branch(0xD0, "gap");  // DEX BNE: 200 cycles
  a.lda(0x45); a.sta(0x4025);  // rw_start 1: wait for a mark
  a.label("mark"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "mark");
  a.ldaa(0x4031);
  a.b({0xA0, 0x00});  // LDY #0
  a.label("byte"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "byte");
  a.ldaa(0x4031);
  a.op8(0x91, 0x00);                        // STA ($00),Y
  a.op8(0xE6, 0x00); a.branch(0xD0, "p1");  // INC $00 BNE
  a.op8(0xE6, 0x01);
  a.label("p1");
  a.op8(0xA5, 0x02); a.branch(0xD0, "c1");  // LDA $02 BNE
  a.op8(0xC6, 0x03);                        // DEC $03
  a.label("c1");
  a.op8(0xC6, 0x02);                        // DEC $02
  a.op8(0xA5, 0x02); a.op8(0x05, 0x03);     // LDA $02 ORA $03
  a.branch(0xD0, "byte");
  a.label("crc1"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "crc1");
  a.ldaa(0x4031);
  a.label("crc2"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "crc2");
  a.ldaa(0x4031);
  a.lda(0x55); a.sta(0x4025);  // CRC control: check at the next byte
  a.label("check"); a.ldaa(0x4030); a.b({0xAA}); a.op8(0x29, 2); a.branch(0xF0, "check");
  a.b({0x8A}); a.op8(0x29, 0x10); a.branch(0xD0, "bad");  // TXA AND #$10 BNE
  a.b({0x60});                                            // RTS
  a.label("bad"); a.jump(0x4C, "bad");
  a.label("rti"); a.b({0x40});
  // The disk-ID check at its fixed place; it only returns here.
  if (a.code.size() > k_id_check - 0xE000u) return {};
  a.code.resize(k_id_check - 0xE000u, 0xEA);
  a.op(0x20, 0xE6E3);
  a.b({0x60});
  a.code.resize(0x6E3, 0xEA);
  a.b({0x60});
  if (!a.finish()) return {};
  if (labels) *labels = a.labels;

  std::vector<u8> rom(8192, 0xFF);
  std::memcpy(rom.data(), a.code.data(), a.code.size());
  const u16 rti = a.labels["rti"], reset = a.labels["reset"];
  const u16 vec[3] = {rti, reset, rti};
  for (int i = 0; i < 3; i++) {
    rom[0x1FFA + 2 * i] = (u8)vec[i];
    rom[0x1FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  if (forced) crc32_force(rom, k_bios_patch, k_bios_crc);
  else std::memset(rom.data() + k_bios_patch, 0x42, 4);
  return rom;
}

// ---- demo program ---------------------------------------------------------------------

constexpr u16 k_demo_load = 0x8000;
constexpr u8 k_result[2] = {0xA5, 0x5A};  // at $6000
// The tone: pitch 0x407 gives 1,789,772.7 x 1031 / 2^22 Hz.
constexpr double k_tone_hz = 1789772.7272 * 1031.0 / 4194304.0;
// Palette values of the four 64-pixel bars, left to right.
constexpr u8 k_bars[4] = {0x0F, 0x16, 0x2A, 0x12};

// Draws four colour bars, plays a square wave on the disk sound, writes the
// result, then keeps the motor on while A is held (off otherwise).
inline std::vector<u8> demo_program() {
  Asm a(k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.ldaa(0x2002);
  a.lda(0x00); a.sta(0x2006); a.lda(0x10); a.sta(0x2006);  // tile 1 onwards
  auto fill = [&](const char* name, u8 count, u8 value) {
    a.b({0xA2, count});
    a.label(name); a.lda(value); a.sta(0x2007); a.b({0xCA}); a.branch(0xD0, name);
  };
  fill("t1a", 8, 0xFF); fill("t1b", 8, 0x00);
  fill("t2a", 8, 0x00); fill("t2b", 8, 0xFF);
  fill("t3", 16, 0xFF);
  a.lda(0x20); a.sta(0x2006); a.lda(0x00); a.sta(0x2006);
  a.b({0xA0, 30});  // LDY #30 rows
  a.label("row"); a.b({0xA2, 0x00});
  a.label("col"); a.b({0x8A, 0x4A, 0x4A, 0x4A}); a.op8(0x29, 3); a.sta(0x2007);  // TXA LSR LSR LSR AND #3
  a.b({0xE8}); a.op8(0xE0, 32); a.branch(0xD0, "col");                             // INX CPX #32
  a.b({0x88}); a.branch(0xD0, "row");                                               // DEY
  fill("attr", 64, 0x00);
  a.lda(0x3F); a.sta(0x2006); a.lda(0x00); a.sta(0x2006);
  for (u8 v : k_bars) { a.lda(v); a.sta(0x2007); }
  a.lda(0); a.sta(0x2005); a.sta(0x2005); a.sta(0x2000);
  a.wait_vblank("w");
  a.lda(0x0A); a.sta(0x2001);  // background on, left column too
  // Sound: a square wave in wave RAM.
  a.lda(0x80); a.sta(0x4089);
  a.b({0xA2, 0x00});
  a.label("wave"); a.b({0x8A}); a.op8(0xC9, 32); a.lda(63); a.branch(0x90, "wlo"); a.lda(0);  // TXA CMP LDA BCC
  a.label("wlo"); a.op(0x9D, 0x4040); a.b({0xE8}); a.op8(0xE0, 64); a.branch(0xD0, "wave");
  a.lda(0x00); a.sta(0x4089);  // wave held off, full master volume
  a.lda(0x80); a.sta(0x4084);  // modulator envelope off, gain 0
  a.lda(0x80); a.sta(0x4087);  // modulator stopped
  a.lda(0xA0); a.sta(0x4080);  // volume envelope off, gain 32
  a.lda(0x07); a.sta(0x4082);
  a.lda(0x04); a.sta(0x4083);  // pitch 0x407, running
  a.lda(k_result[0]); a.sta(0x6000);
  a.lda(k_result[1]); a.sta(0x6001);
  a.label("main");
  a.wait_vblank("m1");
  a.lda(1); a.sta(0x4016); a.lda(0); a.sta(0x4016);
  a.ldaa(0x4016); a.op8(0x29, 1); a.branch(0xF0, "stop");
  a.lda(0x05); a.sta(0x4025); a.jump(0x4C, "main");  // motor on (a stopped drive rewinds)
  a.label("stop"); a.lda(0x06); a.sta(0x4025); a.jump(0x4C, "main");
  if (!a.finish()) return {};
  return a.code;
}

// ---- programs of the other disks ---------------------------------------------------------

// The ten ID bytes the disk-ID check compares, for side `side` of the disks here.
inline std::vector<u8> disk_id(u8 side) { return {0x00, 'V', 'R', 'N', ' ', 0x00, side, 0x00, 0x00, 0x00}; }

// Points $00/$01 at `label` and calls the BIOS's disk-ID check.
inline void call_id_check(Asm& a, const std::string& label) {
  a.imm(0xA9, label, 1); a.stz(0x00);
  a.imm(0xA9, label, 2); a.stz(0x01);
  a.op(0x20, k_id_check);
}

// Counts its runs: the counter (the file's last two bytes, loaded with the
// program) moves on by one and is copied to $10/$11; then the whole file
// is written back over its data block, and the motor stops.
inline std::vector<u8> write_program() {
  std::map<std::string, u16> bl;
  if (bios(true, &bl).empty()) return {};
  Asm a(k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.jump(0xEE, "counter");  // INC counter
  a.jump(0xAD, "counter");
  a.stz(0x10);
  // Read the disk up to the file's data block.
  a.lda(0x05); a.sta(0x4025);
  auto block = [&](u16 dest, u16 count) {
    a.lda(dest & 0xFF); a.stz(0x00); a.lda(dest >> 8); a.stz(0x01);
    a.lda(count & 0xFF); a.stz(0x02); a.lda(count >> 8); a.stz(0x03);
    a.op(0x20, bl["read_block"]);
  };
  block(0x0200, 56);
  block(0x0240, 2);
  block(0x0300, 16);
  // A byte or two of reading with rw_start 0 clears the CRC register.
  a.lda(0x05); a.sta(0x4025);
  a.b({0xA2, 60}); a.label("g0"); a.b({0xCA}); a.branch(0xD0, "g0");
  // Write mode: eight gap bytes, the mark, the block, its CRC.
  a.lda(0x00); a.sta(0x4024);
  a.lda(0x01); a.sta(0x4025);
  a.b({0xA0, 8});
  a.label("gap"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "gap");
  a.lda(0); a.sta(0x4024); a.b({0x88}); a.branch(0xD0, "gap");
  a.lda(0x80); a.sta(0x4024);
  a.lda(0x41); a.sta(0x4025);
  a.label("w80"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "w80");
  a.lda(0x04); a.sta(0x4024);
  // ($04) walks the file from its load address up to "end".
  a.lda(k_demo_load & 0xFF); a.stz(0x04); a.lda(k_demo_load >> 8); a.stz(0x05);
  a.label("wb"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "wb");
  a.b({0xA0, 0x00}); a.op8(0xB1, 0x04); a.sta(0x4024);   // LDA ($04),Y
  a.op8(0xE6, 0x04); a.branch(0xD0, "wc"); a.op8(0xE6, 0x05);
  a.label("wc");
  a.op8(0xA5, 0x05); a.imm(0xC9, "end", 2); a.branch(0xD0, "wb");
  a.op8(0xA5, 0x04); a.imm(0xC9, "end", 1); a.branch(0xD0, "wb");
  a.label("wl"); a.ldaa(0x4030); a.op8(0x29, 2); a.branch(0xF0, "wl");
  a.lda(0x51); a.sta(0x4025);  // the CRC
  a.b({0xA2, 120}); a.label("g1"); a.b({0xCA}); a.branch(0xD0, "g1");
  a.lda(0x06); a.sta(0x4025);  // motor off
  a.label("idle"); a.jump(0x4C, "idle");
  a.label("counter"); a.b({0x00});
  a.label("end");
  if (!a.finish()) return {};
  return a.code;
}
// Asks the disk-ID check for side `want`, then waits without touching the drive.
inline std::vector<u8> swap_program(u8 want) {
  Asm a(k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  call_id_check(a, "id");
  a.lda(0x5A); a.stz(0x10);
  a.label("idle"); a.jump(0x4C, "idle");
  a.label("id");
  for (u8 v : disk_id(want)) a.b({v});
  if (!a.finish()) return {};
  return a.code;
}

// Checks for its own side, then polls $4032 forever; each time a side goes
// in again it runs the motor a moment (a rewind and a few bytes), as a
// program looking for its data would.
inline std::vector<u8> poll_program() {
  Asm a(k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  call_id_check(a, "id");
  a.label("kick");
  a.lda(0x05); a.sta(0x4025);
  a.b({0xA0, 4});
  a.label("kv"); a.wait_vblank("kw"); a.b({0x88}); a.branch(0xD0, "kv");
  a.lda(0x07); a.sta(0x4025);
  a.label("in");  // poll while a side is in
  a.ldaa(0x4032); a.op8(0x29, 1); a.branch(0xF0, "in");
  a.label("out");  // poll while the drive is empty
  a.ldaa(0x4032); a.op8(0x29, 1); a.branch(0xD0, "out");
  a.jump(0x4C, "kick");
  a.label("id");
  for (u8 v : disk_id(0)) a.b({v});
  if (!a.finish()) return {};
  return a.code;
}

// Works the whole sound channel while the drive keeps reading: fast
// envelopes that turn round, a running modulator with a changing
// frequency, wave rewrites, halts and envelope stops; $4090, $4092 and the
// wave are read once a frame into $0400-$06FF and polled through the frame
// into $11 (also kept at $0700-$07FF).
inline std::vector<u8> sound_program() {
  Asm a(k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.lda(0x80); a.sta(0x4089);  // wave writes on: a ramp
  a.b({0xA2, 0x00});
  a.label("wave"); a.b({0x8A}); a.op(0x9D, 0x4040); a.b({0xE8}); a.op8(0xE0, 64); a.branch(0xD0, "wave");
  a.lda(0x01); a.sta(0x4089);  // wave writes off, master volume 1
  a.lda(0x80); a.sta(0x4087);  // modulator stopped: its table
  a.b({0xA2, 0x00});
  a.label("mtab"); a.b({0x8A, 0x4A}); a.op8(0x29, 7); a.sta(0x4088); a.b({0xE8}); a.op8(0xE0, 32);
  a.branch(0xD0, "mtab");
  a.lda(0x10); a.sta(0x408A);  // envelopes 256 and 384 cycles a step
  a.lda(0x90); a.sta(0x4080); a.lda(0x41); a.sta(0x4080);  // volume gain 16, rising
  a.lda(0x88); a.sta(0x4084); a.lda(0x02); a.sta(0x4084);  // modulator gain 8, falling
  a.lda(0x00); a.sta(0x4085);
  a.lda(0x40); a.sta(0x4086); a.lda(0x02); a.sta(0x4087);  // modulator 0x240, running
  a.lda(0x30); a.sta(0x4082); a.lda(0x02); a.sta(0x4083);  // pitch 0x230
  a.label("main");
  a.wait_vblank("m1");
  a.lda(0x05); a.sta(0x4025);  // motor on: the drive reads all along
  a.op8(0xE6, 0x10);           // INC $10
  a.op8(0xA6, 0x10);           // LDX $10
  a.ldaa(0x4090); a.op(0x9D, 0x0400);
  a.ldaa(0x4092); a.op(0x9D, 0x0500);
  a.ldaa(0x4040); a.op(0x9D, 0x0600);
  // The volume envelope turns round every 8 frames.
  a.op8(0xA5, 0x10); a.op8(0x29, 0x08); a.branch(0xF0, "vup");
  a.lda(0x01); a.branch(0xD0, "vset");
  a.label("vup"); a.lda(0x41);
  a.label("vset"); a.sta(0x4080);
  a.op8(0xA5, 0x10); a.sta(0x4086);  // the modulator's speed follows the frame count
  // Every 16 frames the modulator's envelope and counter restart.
  a.op8(0xA5, 0x10); a.op8(0x29, 0x0F); a.branch(0xD0, "nomod");
  a.lda(0x88); a.sta(0x4084); a.lda(0x42); a.sta(0x4084);
  a.lda(0x00); a.sta(0x4085);
  a.label("nomod");
  // Every 32 frames one wave entry is rewritten (the output holds meanwhile).
  a.op8(0xA5, 0x10); a.op8(0x29, 0x1F); a.branch(0xD0, "nowave");
  a.lda(0x81); a.sta(0x4089);
  a.ldaa(0x4041); a.op8(0x49, 0x3F); a.sta(0x4041);  // EOR #$3F
  a.lda(0x01); a.sta(0x4089);
  a.label("nowave");
  // Frames 48-63 of each 64 halt the channel, frames 32-47 stop the envelopes.
  a.op8(0xA5, 0x10); a.op8(0x29, 0x30); a.op8(0xC9, 0x30); a.branch(0xD0, "h1");
  a.lda(0x82); a.branch(0xD0, "hset");
  a.label("h1"); a.op8(0xC9, 0x20); a.branch(0xD0, "h2");
  a.lda(0x42); a.branch(0xD0, "hset");
  a.label("h2"); a.lda(0x02);
  a.label("hset"); a.sta(0x4083);
  // The envelopes slow down for every other 128 frames.
  a.op8(0xA5, 0x10); a.branch(0x30, "slow");  // BMI
  a.lda(0x10); a.branch(0xD0, "mset");
  a.label("slow"); a.lda(0xE8);
  a.label("mset"); a.sta(0x408A);
  // Reads through the frame.
  a.b({0xA0, 200});
  a.label("poll"); a.ldaa(0x4090); a.b({0x18}); a.op8(0x65, 0x11); a.stz(0x11);  // CLC ADC $11
  a.ldaa(0x4092); a.op8(0x45, 0x11); a.stz(0x11);                                // EOR $11
  a.b({0x88}); a.branch(0xD0, "poll");
  a.op8(0xA5, 0x11); a.op(0x9D, 0x0700);
  a.jump(0x4C, "main");
  if (!a.finish()) return {};
  return a.code;
}

// An NROM cartridge with 8 KB of battery RAM that counts its runs at $6000
// (copied to $10).
inline std::vector<u8> battery_cart() {
  Asm a(0xC000);
  a.label("reset");
  a.b({0x78, 0xD8});
  a.ldaa(0x6000); a.b({0x18}); a.op8(0x69, 1); a.sta(0x6000); a.stz(0x10);
  a.label("idle"); a.jump(0x4C, "idle");
  a.label("nmi"); a.b({0x40});
  if (!a.finish()) return {};
  std::vector<u8> out(16 + 16384 + 8192, 0);
  std::memcpy(out.data(), "NES\x1A", 4);
  out[4] = 1;
  out[5] = 1;
  out[6] = 0x02;  // battery
  out[8] = 1;     // 8 KB of PRG RAM
  std::memcpy(out.data() + 16, a.code.data(), a.code.size());
  const u16 vec[3] = {a.labels["nmi"], a.labels["reset"], a.labels["nmi"]};
  for (int i = 0; i < 3; i++) {
    out[16 + 0x3FFA + 2 * i] = (u8)vec[i];
    out[16 + 0x3FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  return out;
}

// ---- disk sides -------------------------------------------------------------------------

inline u16 crc16(const u8* p, size_t n) {
  u16 c = 0x8408;
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
  }
  return c;
}

// The blocks of the demo side: information, file amount, header, data.
inline std::vector<std::vector<u8>> demo_blocks() {
  const std::vector<u8> prog = demo_program();
  std::vector<u8> info(56, 0);
  const char* text = "\x01*NINTENDO-HVC*";
  std::memcpy(info.data(), text, 15);
  std::memcpy(info.data() + 16, "VRN ", 4);
  std::vector<u8> amount = {0x02, 0x01};
  std::vector<u8> header(16, 0);
  header[0] = 0x03;
  std::memcpy(header.data() + 3, "DEMOPROG", 8);
  header[11] = (u8)k_demo_load;
  header[12] = (u8)(k_demo_load >> 8);
  header[13] = (u8)prog.size();
  header[14] = (u8)(prog.size() >> 8);
  std::vector<u8> data = {0x04};
  data.insert(data.end(), prog.begin(), prog.end());
  return {info, amount, header, data};
}

// The blocks of a side holding one program: information (with the side
// number), file amount, header, data.
inline std::vector<std::vector<u8>> program_blocks(const std::vector<u8>& prog, u8 side_number) {
  std::vector<std::vector<u8>> b = demo_blocks();
  b[0][21] = side_number;
  b[2][13] = (u8)prog.size();
  b[2][14] = (u8)(prog.size() >> 8);
  b[3] = {0x04};
  b[3].insert(b[3].end(), prog.begin(), prog.end());
  return b;
}

// One side: 65,500 bytes of blocks, or 65,536 with each block's CRC (QD).
inline std::vector<u8> side(const std::vector<std::vector<u8>>& blocks, bool qd) {
  std::vector<u8> out;
  for (const auto& b : blocks) {
    out.insert(out.end(), b.begin(), b.end());
    if (qd) {
      const u16 c = crc16(b.data(), b.size());
      out.push_back((u8)c);
      out.push_back((u8)(c >> 8));
    }
  }
  out.resize(qd ? 65536 : 65500, 0);
  return out;
}

// A headered image of the given sides.
inline std::vector<u8> headered(const std::vector<std::vector<u8>>& sides) {
  std::vector<u8> out(16, 0);
  std::memcpy(out.data(), "FDS\x1A", 4);
  out[4] = (u8)sides.size();
  for (const auto& s : sides) out.insert(out.end(), s.begin(), s.end());
  return out;
}

}  // namespace fds_material
