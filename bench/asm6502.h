// A small 6502 assembler for synthetic cartridge programs (the benchmark
// ROMs and the core tests share it): opcodes by hand, labels resolved for
// branches, jumps and absolute operands.
#pragma once

#include <cassert>
#include <map>
#include <string>
#include <vector>

#include "core/cyc_types.h"

namespace cycasm {

// Opcodes: _I immediate, _Z zero page, _A absolute, _ZX/_AX/_AY indexed.
enum : u8 {
  ADC_I = 0x69, ADC_Z = 0x65, AND_I = 0x29, ASL = 0x0A, BIT_Z = 0x24, BIT_A = 0x2C, CLC = 0x18, CLD = 0xD8, CLI = 0x58, CMP_I = 0xC9, CPX_I = 0xE0, CPY_I = 0xC0,
  DEC_AX = 0xDE, DEX = 0xCA, DEY = 0x88, EOR_Z = 0x45, INC_A = 0xEE, INC_AX = 0xFE, INC_Z = 0xE6, INX = 0xE8, INY = 0xC8,
  JMP = 0x4C,
  JSR = 0x20, LDA_A = 0xAD, LDA_AX = 0xBD, LDA_AY = 0xB9, LDA_I = 0xA9, LDA_Z = 0xA5, LDX_I = 0xA2,
  LDX_Z = 0xA6, LDY_I = 0xA0, LSR = 0x4A, NOP = 0xEA, ORA_I = 0x09, PHA = 0x48, PLA = 0x68, RTI = 0x40,
  RTS = 0x60, SEI = 0x78, STA_A = 0x8D, STA_AX = 0x9D, STA_Z = 0x85, STA_ZX = 0x95, STX_Z = 0x86,
  STA_AY = 0x99, STY_Z = 0x84, TAX = 0xAA, TAY = 0xA8, TXA = 0x8A, TXS = 0x9A, TYA = 0x98,
  BPL = 0x10, BVC = 0x50, BVS = 0x70, BCC = 0x90, BNE = 0xD0,
};

class Asm {
 public:
  explicit Asm(u16 org) : org_(org) {}
  u16 here() const { return (u16)(org_ + code_.size()); }
  void label(const std::string& name) {
    assert(!labels_.count(name));
    labels_[name] = here();
  }
  void op(u8 o) { code_.push_back(o); }
  void op(u8 o, u8 v) { code_.insert(code_.end(), {o, v}); }
  void abs(u8 o, u16 a) { code_.insert(code_.end(), {o, (u8)a, (u8)(a >> 8)}); }
  void abs(u8 o, const std::string& target) {
    fix_.push_back({code_.size() + 1, target, false});
    abs(o, (u16)0);
  }
  void br(u8 o, const std::string& target) {
    fix_.push_back({code_.size() + 1, target, true});
    op(o, 0);
  }
  // The code with every reference resolved; empty when a label is missing
  // or a branch does not reach.
  std::vector<u8> bytes() const {
    std::vector<u8> out = code_;
    for (const Fix& f : fix_) {
      const auto it = labels_.find(f.target);
      if (it == labels_.end()) return {};
      if (f.relative) {
        const int d = (int)it->second - (int)(org_ + f.at + 1);
        if (d < -128 || d > 127) return {};
        out[f.at] = (u8)d;
      } else {
        out[f.at] = (u8)it->second;
        out[f.at + 1] = (u8)(it->second >> 8);
      }
    }
    return out;
  }
  // Address of a label (0 when missing).
  u16 addr(const std::string& name) const {
    const auto it = labels_.find(name);
    return it == labels_.end() ? 0 : it->second;
  }

 private:
  struct Fix {
    size_t at;
    std::string target;
    bool relative;
  };
  u16 org_;
  std::vector<u8> code_;
  std::map<std::string, u16> labels_;
  std::vector<Fix> fix_;
};

// The start of a reset handler: interrupts off, decimal off, the stack at
// $FF, NMI and rendering off, zero page cleared, then two vertical blanks so
// the PPU is warm. Leaves A and X zero; uses the labels clear, vb1 and vb2.
inline void emit_reset_start(Asm& a) {
  a.op(SEI); a.op(CLD); a.op(LDX_I, 0xFF); a.op(TXS);
  a.op(LDA_I, 0); a.abs(STA_A, 0x2000); a.abs(STA_A, 0x2001);
  a.op(TAX);
  a.label("clear");
  a.op(STA_ZX, 0); a.op(INX); a.br(BNE, "clear");
  a.label("vb1"); a.abs(BIT_A, 0x2002); a.br(BPL, "vb1");
  a.label("vb2"); a.abs(BIT_A, 0x2002); a.br(BPL, "vb2");
}

// Waits for a sprite 0 hit through $2002: first for the flag to clear at the
// pre-render line, then for it to set; either wait gives up after more than
// a frame and jumps to `miss`, the hit jumps to `hit`. Uses X and Y and the
// labels s0a, s0b and s0c.
inline void emit_sprite0_wait(Asm& a, const std::string& hit, const std::string& miss) {
  a.op(LDY_I, 14);
  a.label("s0a");
  a.abs(BIT_A, 0x2002); a.br(BVC, "s0b"); a.op(DEX); a.br(BNE, "s0a"); a.op(DEY); a.br(BNE, "s0a");
  a.abs(JMP, miss);
  a.label("s0b");
  a.op(LDY_I, 14);
  a.label("s0c");
  a.abs(BIT_A, 0x2002); a.br(BVS, hit); a.op(DEX); a.br(BNE, "s0c"); a.op(DEY); a.br(BNE, "s0c");
  a.abs(JMP, miss);
}

}  // namespace cycasm
