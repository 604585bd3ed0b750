// Interpreter benchmark: instructions per second on the whole machine (bus,
// master clock, PPU, APU) running a RAM loop that goes through every
// addressing mode, with page crosses, stack operations, a call and a jump
// through a pointer.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"

namespace {

const u8 kLoop[] = {
    0xA9, 0x12,        // 0400 LDA #$12
    0x85, 0x10,        // 0402 STA $10
    0xA5, 0x10,        // 0404 LDA $10
    0xE6, 0x10,        // 0406 INC $10
    0xA2, 0x05,        // 0408 LDX #$05
    0xB5, 0x10,        // 040A LDA $10,X
    0x95, 0x10,        // 040C STA $10,X
    0x16, 0x10,        // 040E ASL $10,X
    0xA0, 0x03,        // 0410 LDY #$03
    0xB6, 0x10,        // 0412 LDX $10,Y
    0xAD, 0x00, 0x03,  // 0414 LDA $0300
    0x8D, 0x00, 0x03,  // 0417 STA $0300
    0x2E, 0x00, 0x03,  // 041A ROL $0300
    0xA2, 0xF0,        // 041D LDX #$F0
    0xBD, 0x20, 0x03,  // 041F LDA $0320,X (across a page)
    0xBD, 0x00, 0x03,  // 0422 LDA $0300,X
    0x9D, 0x00, 0x03,  // 0425 STA $0300,X
    0x5E, 0x00, 0x03,  // 0428 LSR $0300,X
    0xA0, 0x10,        // 042B LDY #$10
    0xB9, 0xF8, 0x03,  // 042D LDA $03F8,Y (across a page)
    0x99, 0x00, 0x03,  // 0430 STA $0300,Y
    0xA2, 0x04,        // 0433 LDX #$04
    0xA1, 0x20,        // 0435 LDA ($20,X)
    0x81, 0x20,        // 0437 STA ($20,X)
    0xA0, 0xF0,        // 0439 LDY #$F0
    0xB1, 0x30,        // 043B LDA ($30),Y (across a page)
    0x91, 0x32,        // 043D STA ($32),Y
    0xD3, 0x32,        // 043F DCP ($32),Y
    0x20, 0x80, 0x04,  // 0441 JSR $0480
    0x48,              // 0444 PHA
    0x68,              // 0445 PLA
    0x08,              // 0446 PHP
    0x28,              // 0447 PLP
    0x18,              // 0448 CLC
    0x69, 0x01,        // 0449 ADC #$01
    0xE9, 0x01,        // 044B SBC #$01
    0xC9, 0x40,        // 044D CMP #$40
    0x24, 0x10,        // 044F BIT $10
    0x6C, 0x40, 0x00,  // 0451 JMP ($0040) -> $0454
    0xC6, 0x50,        // 0454 DEC $50
    0xD0, 0xA8,        // 0456 BNE $0400
    0x4C, 0x00, 0x04,  // 0458 JMP $0400
};

}  // namespace

int main() {
  // An NROM image for the vectors; the program itself runs from RAM.
  std::vector<u8> img(16 + 0x4000 + 0x2000, 0);
  memcpy(img.data(), "NES\x1A", 4);
  img[4] = 1;
  img[5] = 1;
  img[16 + 0x3FFD] = 0x04;  // reset vector $0400
  if (!cyc_machine_load_cart(img.data(), img.size())) {
    fprintf(stderr, "bench_cpu: the cartridge image was refused\n");
    return 1;
  }
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  cyc_bus_cycle_begin(0, CYC_ACCESS_NONE);
  cyc_bus_cycle_end(0);
  cyc_cpu_interrupt(false);  // I = 1: no interrupt disturbs the loop

  memcpy(&g_cyc_hw.ram[0x0400], kLoop, sizeof kLoop);
  g_cyc_hw.ram[0x0480] = 0x60;  // RTS
  g_cyc_hw.ram[0x24] = 0x00;    // ($20,X) -> $0300
  g_cyc_hw.ram[0x25] = 0x03;
  g_cyc_hw.ram[0x30] = 0x20;    // ($30),Y -> $0320 + Y
  g_cyc_hw.ram[0x31] = 0x03;
  g_cyc_hw.ram[0x32] = 0x00;    // ($32),Y -> $0300 + Y
  g_cyc_hw.ram[0x33] = 0x03;
  g_cyc_hw.ram[0x40] = 0x54;    // JMP ($0040) -> $0454
  g_cyc_hw.ram[0x41] = 0x04;
  g_cyc_cpu.pc = 0x0400;

  using clock = std::chrono::steady_clock;
  const u64 cycles0 = g_cyc_hw.cycles;
  u64 instructions = 0;
  const auto t0 = clock::now();
  double seconds = 0;
  do {
    for (int k = 0; k < 1000000; k++) cyc_cpu_execute();
    instructions += 1000000;
    seconds = std::chrono::duration<double>(clock::now() - t0).count();
  } while (seconds < 2.0);
  const double cycles = (double)(g_cyc_hw.cycles - cycles0);
  if (g_cyc_cpu.jammed || g_cyc_cpu.pc < 0x0400 || g_cyc_cpu.pc > 0x0480) {
    fprintf(stderr, "bench_cpu: the loop left its code (PC=%04X)\n", g_cyc_cpu.pc);
    return 1;
  }
  printf("cpu: %.2f M instructions/s, %.2f M CPU cycles/s (%.1fx an NTSC console), %.2f cycles per instruction\n",
         instructions / seconds / 1e6, cycles / seconds / 1e6, cycles / seconds / 1789773.0,
         cycles / (double)instructions);
  return 0;
}
