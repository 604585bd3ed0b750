// Small synthetic cartridges and machine set-up shared by the bus, machine,
// event and frame-runner tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"

namespace cyctest {

// iNES image: mapper, PRG and CHR sizes in 16 KB / 8 KB units, flags 6.
// PRG is filled with NOP ($EA), the reset vector points at $8000 and the
// IRQ/NMI vectors at $9000.
inline std::vector<u8> ines_image(u32 prg16, u32 chr8, u8 mapper = 0, u8 flags6 = 0) {
  std::vector<u8> img(16 + prg16 * 16384 + chr8 * 8192, 0);
  memcpy(img.data(), "NES\x1A", 4);
  img[4] = (u8)prg16;
  img[5] = (u8)chr8;
  img[6] = (u8)((mapper & 0x0F) << 4 | flags6);
  img[7] = (u8)(mapper & 0xF0);
  u8* prg = img.data() + 16;
  const size_t prg_len = prg16 * 16384;
  memset(prg, 0xEA, prg_len);
  prg[prg_len - 6] = 0x00;  // NMI $9000
  prg[prg_len - 5] = 0x90;
  prg[prg_len - 4] = 0x00;  // reset $8000
  prg[prg_len - 3] = 0x80;
  prg[prg_len - 2] = 0x00;  // IRQ $9000
  prg[prg_len - 1] = 0x90;
  for (size_t i = 0; i < chr8 * 8192; i++) img[16 + prg_len + i] = (u8)(i * 7);
  return img;
}

// Writes bytes into the PRG ROM image at CPU address `cpu` (NROM-256 view).
inline void put_prg(std::vector<u8>& img, u16 cpu, std::initializer_list<u8> bytes) {
  const size_t prg_len = img[4] * 16384;
  size_t off = (cpu - 0x8000) % prg_len;
  for (u8 b : bytes) img[16 + off++] = b;
}

// A small NROM program: sets up a pulse tone, a palette entry, NMI and
// background rendering, then keeps writing RAM; the NMI counts frames.
inline std::vector<u8> synthetic_rom() {
  std::vector<u8> img = ines_image(1, 1);
  put_prg(img, 0x8000,
          {0x78, 0xD8, 0xA2, 0xFF, 0x9A,               // SEI CLD LDX #$FF TXS
           0xA9, 0x0F, 0x8D, 0x15, 0x40,               // $4015 = $0F
           0xA9, 0xBF, 0x8D, 0x00, 0x40,               // $4000 = $BF
           0xA9, 0xFD, 0x8D, 0x02, 0x40,               // $4002 = $FD
           0xA9, 0x08, 0x8D, 0x03, 0x40,               // $4003 = $08
           0xA9, 0x3F, 0x8D, 0x06, 0x20,               // $2006 = $3F
           0xA9, 0x00, 0x8D, 0x06, 0x20,               // $2006 = $00
           0xA9, 0x21, 0x8D, 0x07, 0x20,               // $2007 = $21
           0xA9, 0x80, 0x8D, 0x00, 0x20,               // NMI on
           0xA9, 0x0A, 0x8D, 0x01, 0x20,               // background on
           0xE6, 0x10, 0xA5, 0x10, 0x9D, 0x00, 0x03,   // loop: INC $10, STA $0300,X
           0xE8, 0x4C, 0x32, 0x80});                   // INX, JMP loop
  put_prg(img, 0x9000, {0xE6, 0x11, 0x40});  // NMI: INC $11, RTI
  return img;
}

// As boot, with the reset already done by hand: PC at `pc`, S = $FD, I = 1.
inline bool boot_at(const std::vector<u8>& img, u16 pc, u32 align = 0) {
  if (!boot(img, align)) return false;
  g_cyc_cpu.reset_active = 0;
  g_cyc_cpu.reset_request = 0;
  g_cyc_cpu.pc = pc;
  g_cyc_cpu.s = 0xFD;
  g_cyc_cpu.i = 1;
  return true;
}

// One complete bus cycle as the CPU makes it.
inline u8 bus_read_cycle(u16 addr, u8 kind = CYC_ACCESS_READ) {
  cyc_bus_cycle_begin(addr, kind);
  const u8 v = cyc_bus_read(addr);
  cyc_bus_cycle_end(0);
  return v;
}
inline void bus_write_cycle(u16 addr, u8 value) {
  cyc_bus_cycle_begin(addr, CYC_ACCESS_WRITE);
  cyc_bus_write(addr, value);
  cyc_bus_cycle_end(0);
}

// Collects the bus trace text written while it lives.
struct TraceCapture {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = nullptr;
  TraceCapture() {
    f = open_memstream(&buf, &len);
    g_cyc_trace_file = f;
    g_cyc_trace_on = 1;
  }
  std::string text() {
    fflush(f);
    return std::string(buf, len);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::string t = text();
    size_t p = 0;
    while (p < t.size()) {
      size_t e = t.find('\n', p);
      if (e == std::string::npos) e = t.size();
      out.push_back(t.substr(p, e - p));
      p = e + 1;
    }
    return out;
  }
  ~TraceCapture() {
    g_cyc_trace_on = 0;
    g_cyc_trace_file = nullptr;
    fclose(f);
    free(buf);
  }
};

// Text written by fn(FILE*) into a memory stream.
template <class Fn>
std::string capture_text(Fn fn) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  fn(f);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

}  // namespace cyctest
