// Bandai boards: FCG / LZ93D50 registers and counter, the serial EEPROM
// driven by a test I2C master through $800D and $6000 bit 4, the EAN-13 and
// EAN-8 barcode stream and its Datach read, Oeka Kids, Active Enterprises
// and the CNROM protection latch.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/cart/cyc_barcode.h"
#include "core/cart/cyc_eeprom.h"
#include "tests/core/cart_image.h"

using namespace carttest;

namespace {

// An I2C master on the LZ93D50's $800D (bit 5 SCL, bit 6 SDA, bit 7 read
// enable) reading SDA back on $6000 bit 4. Every pin change is one CPU cycle.
// With `second`, SCL is the Datach's second chip line (bit 3 of the CHR
// register of the current quarter) and the first chip's SCL stays low.
struct Master {
  u8 scl = 1, sda = 1;
  bool second = false;
  void pins(u8 c, u8 d) {
    scl = c;
    sda = d;
    if (second) {
      cyc_board_write(0x8000, static_cast<u8>(c << 3));
      cyc_board_write(0x800D, static_cast<u8>(d << 6 | 0x80 * d));
    } else {
      cyc_board_write(0x800D, static_cast<u8>(c << 5 | d << 6 | 0x80 * d));
    }
    cycle();
  }
  u8 line() {
    u8 v = 0x00;
    EXPECT_TRUE(cyc_board_read(0x6000, &v));
    return (v >> 4) & 1;
  }
  void start() {
    pins(0, 1);
    pins(1, 1);
    pins(1, 0);
    pins(0, 0);
  }
  void stop() {
    pins(0, 0);
    pins(1, 0);
    pins(1, 1);
  }
  void bit(u8 b) {
    pins(0, b);
    pins(1, b);
    pins(0, b);
  }
  // Sends a byte; true when the chip acknowledged.
  bool send(u8 byte) {
    for (int i = 7; i >= 0; i--) bit((byte >> i) & 1);
    pins(0, 1);  // release SDA
    pins(1, 1);
    const bool ack = line() == 0;
    pins(0, 1);
    return ack;
  }
  u8 receive(bool ack) {
    u8 v = 0;
    for (int i = 0; i < 8; i++) {
      pins(1, 1);
      v = static_cast<u8>(v << 1 | line());
      pins(0, 1);
    }
    bit(ack ? 0 : 1);
    return v;
  }
};

CycEeprom& rom0() { return g_cyc_cart.eeprom[0]; }

}  // namespace

TEST(CartBandai, RegisterWritesToSlots) {
  struct Case {
    const char* what;
    Cart cart;
    std::vector<std::pair<u16, u8>> writes;
    Banks prg, chr;
    int mirroring;
  };
  const Case cases[] = {
      {"LZ93D50 banks", C(16), {{0x8000, 5}, {0x8007, 9}, {0x8008, 3}, {0x8009, 1}},
       {12, 13, 14, 15, 60, 61, 62, 63}, {5, 0, 0, 0, 0, 0, 0, 9}, 0},
      {"FCG both ranges", C(16), {{0x6008, 2}, {0x8009, 3}}, {8, 9, 10, 11, 60, 61, 62, 63}, Banks{}, 3},
      {"FCG-1/2 ignores $8000 and up", C(16, 4), {{0x8008, 3}, {0x6001, 4}}, {0, 1, 2, 3, 60, 61, 62, 63},
       {0, 4, 0, 0, 0, 0, 0, 0}, -1},
      {"LZ93D50 ignores $6000", C(16, 5), {{0x6008, 3}}, {0, 1, 2, 3, 60, 61, 62, 63}, Banks{}, -1},
      {"Oeka Kids", [] { Cart k = C(96, 0, 128, 0); k.chr_ram = 9; return k; }(), {{0x8100, 0x05}}, seq(8),
       {16, 17, 18, 19, 28, 29, 30, 31}, -1},
      {"Active Enterprises 16 KB", C(228, 0, 512, 64), {{0x8060, 2}}, {4, 5, 6, 7, 4, 5, 6, 7}, seq(16), 1},
      {"Active Enterprises 32 KB", C(228, 0, 512, 64), {{0xA0C3, 1}}, seq(8), seq(40), 0},
      {"Active Enterprises 1.5 MB chip 2 absent", C(228, 0, 1536, 64), {{0x9000, 0}},
       {-1, -1, -1, -1, -1, -1, -1, -1}, seq(0), 1},
      {"Active Enterprises 1.5 MB chip 3 is the third", C(228, 0, 1536, 64), {{0x9800, 0}},
       seq(256), seq(0), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(load(k.cart));
    for (const auto& w : k.writes) cyc_board_write(w.first, w.second);
    Banks p = prg_banks();
    if (k.cart.prg_kb > 1024) {  // stamps are bytes: compare modulo 256
      for (int& b : p) b = b < 0 ? b : b & 0xFF;
    }
    Banks want = k.prg;
    for (int& b : want) b = b < 0 ? b : b & 0xFF;
    EXPECT_EQ(p, want);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

TEST(CartBandai, Ba2Jump2OuterBankAndRam) {
  Cart k = C(153, 0, 512, 0);
  k.prg_ram = 0x70;  // 8 KB battery
  ASSERT_TRUE(load(k));
  cyc_board_write(0x8000, 1);  // R0 bit 0: outer bank while quarter 0 is current
  EXPECT_EQ(prg_banks(), (Banks{64, 65, 66, 67, 124, 125, 126, 127}));
  cyc_board_ppu_bus_watch(0x2400);  // quarter 1 selects R1
  EXPECT_EQ(prg_banks(), (Banks{0, 1, 2, 3, 60, 61, 62, 63}));
  cyc_board_ppu_bus_watch(0x2000);
  EXPECT_EQ(prg_banks()[0], 64);

  u8 v = 0;
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
  cyc_board_write(0x800D, 0x20);
  cyc_board_write(0x6010, 0x7F);
  ASSERT_TRUE(cyc_board_read(0x6010, &v));
  EXPECT_EQ(v, 0x7F);
  cyc_board_write(0x800D, 0xA0);
  ASSERT_TRUE(cyc_board_read(0x6010, &v));
  EXPECT_EQ(v, 0x6F);
}

TEST(CartBandai, CounterTiming) {
  ASSERT_TRUE(load(C(16, 5)));
  g_cyc_hw.cycles = 100;
  cyc_board_write(0x800B, 0);
  cyc_board_write(0x800C, 0);
  cyc_board_write(0x800A, 1);  // counter = 0: the first counted cycle raises it
  cycle();                     // the stamped cycle
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 0xFFFF);  // wraps

  cyc_board_write(0x800B, 5);
  cyc_board_write(0x800A, 1);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycles(6);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);

  // The FCG writes the counter itself below $8000.
  ASSERT_TRUE(load(C(16, 4)));
  cyc_board_write(0x600B, 0x34);
  cyc_board_write(0x600C, 0x12);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 0x1234);
  EXPECT_EQ(g_cyc_cart.irq_reload16, 0);
}

// X24C02: a page write lands 8,949 CPU cycles after STOP; until then reads
// see the old bytes because the busy chip does not answer at all.
TEST(CartBandai, EepromPageWriteCommitsLate) {
  Cart k = C(16, 5);
  k.prg_ram = 0x20;  // 256-byte EEPROM
  ASSERT_TRUE(load(k));
  ASSERT_EQ(rom0().size, 256);
  Master m;
  m.start();
  EXPECT_TRUE(m.send(0xA0));
  EXPECT_TRUE(m.send(0x10));
  for (u8 b : {0x11, 0x22, 0x33, 0x44}) EXPECT_TRUE(m.send(b));
  m.stop();
  const u64 stop_at = g_cyc_hw.cycles - 1;  // the STOP came in the last pin change's cycle
  const u64 due = rom0().write_due;
  EXPECT_EQ(due, stop_at + CYC_EEPROM_WRITE_CYCLES);
  EXPECT_EQ(rom0().data[0x10], 0xFF);

  m.start();
  EXPECT_FALSE(m.send(0xA0));  // busy: no acknowledge
  m.stop();
  EXPECT_EQ(rom0().data[0x10], 0xFF);

  while (g_cyc_hw.cycles < due - 1) cycle();
  EXPECT_EQ(rom0().data[0x10], 0xFF);
  cycle();
  EXPECT_EQ(rom0().data[0x10], 0x11);
  EXPECT_EQ(rom0().data[0x13], 0x44);
  EXPECT_EQ(rom0().data[0x14], 0xFF);

  // Random read: dummy write of the address, repeated START, read with ACKs.
  m.start();
  EXPECT_TRUE(m.send(0xA0));
  EXPECT_TRUE(m.send(0x11));
  m.start();
  EXPECT_TRUE(m.send(0xA1));
  EXPECT_EQ(m.receive(true), 0x22);
  EXPECT_EQ(m.receive(true), 0x33);
  EXPECT_EQ(m.receive(false), 0x44);
  m.stop();

  // Another device address is not answered.
  m.start();
  EXPECT_FALSE(m.send(0xB0));
  m.stop();
}

// The acknowledge appears on the falling SCL edge after the eighth bit and
// is released on the next falling edge.
TEST(CartBandai, EepromAcknowledgeOnFallingEdge) {
  Cart k = C(16, 5);
  k.prg_ram = 0x20;
  ASSERT_TRUE(load(k));
  Master m;
  m.start();
  for (int i = 7; i >= 1; i--) m.bit((0xA0 >> i) & 1);
  m.pins(0, 0);
  m.pins(1, 0);  // eighth bit clocked in: no acknowledge yet
  EXPECT_EQ(rom0().drive_low, 0);
  m.pins(0, 0);  // falling edge: the chip pulls SDA low
  EXPECT_EQ(rom0().drive_low, 1);
  m.pins(0, 1);  // the master lets go; the line stays low
  EXPECT_EQ(m.line(), 0);
  m.pins(1, 1);
  EXPECT_EQ(m.line(), 0);
  m.pins(0, 1);  // next falling edge: released
  EXPECT_EQ(m.line(), 1);
  EXPECT_EQ(rom0().state, 2);  // word address next
}

// A fifth byte wraps within the 4-byte page.
TEST(CartBandai, EepromPageWraps) {
  Cart k = C(16, 5);
  k.prg_ram = 0x20;
  ASSERT_TRUE(load(k));
  Master m;
  m.start();
  m.send(0xA0);
  m.send(0x22);  // page 0x20, slot 2
  for (u8 b : {1, 2, 3, 4, 5}) m.send(b);
  m.stop();
  cycles(CYC_EEPROM_WRITE_CYCLES);
  const u8* d = rom0().data;
  EXPECT_EQ(d[0x20], 3);
  EXPECT_EQ(d[0x21], 4);
  EXPECT_EQ(d[0x22], 5);
  EXPECT_EQ(d[0x23], 2);
  EXPECT_EQ(d[0x24], 0xFF);
  EXPECT_EQ(d[0x1F], 0xFF);
}

// X24C01: seven address bits in the first byte, no device address; reads
// wrap at 128.
TEST(CartBandai, Eeprom128BytePart) {
  Cart k = C(159, 0, 256, 128);
  k.prg_ram = 0x10;  // 128 bytes
  ASSERT_TRUE(load(k));
  ASSERT_EQ(rom0().size, 128);
  Master m;
  m.start();
  EXPECT_TRUE(m.send(0x7E << 1));
  EXPECT_TRUE(m.send(0xAB));
  EXPECT_TRUE(m.send(0xCD));
  m.stop();
  cycles(CYC_EEPROM_WRITE_CYCLES);
  EXPECT_EQ(rom0().data[0x7E], 0xAB);
  EXPECT_EQ(rom0().data[0x7F], 0xCD);
  m.start();
  EXPECT_TRUE(m.send(0x7F << 1 | 1));
  EXPECT_EQ(m.receive(true), 0xCD);
  EXPECT_EQ(m.receive(false), 0xFF);  // address 0 after the wrap
  m.stop();
  EXPECT_EQ(rom0().address, 1);
}

TEST(CartBandai, BarcodeEan13AndEan8) {
  CycBarcode s{};
  ASSERT_TRUE(cyc_barcode_encode(&s, "4901234567894", 100, 5000));
  EXPECT_EQ(s.bit_count, 160u);
  EXPECT_EQ(s.cycles_per_bit, 100u);
  EXPECT_EQ(s.start_cycle, 5000u);
  auto bits = [&](u32 at, u32 n) {
    std::string t;
    for (u32 i = 0; i < n; i++) t += static_cast<char>('0' + s.bits[at + i]);
    return t;
  };
  EXPECT_EQ(bits(0, 33), std::string(33, '1'));
  EXPECT_EQ(bits(33, 3), "010");       // start guard: bar space bar
  EXPECT_EQ(bits(36, 7), "1110100");   // '9' with L (bars stored as 0)
  EXPECT_EQ(bits(43, 7), "1011000");   // '0' with G (first digit 4: LGLLGG)
  EXPECT_EQ(bits(78, 5), "10101");     // centre guard
  EXPECT_EQ(bits(83, 7), "0110001");   // '5' with R
  EXPECT_EQ(bits(125, 3), "010");      // end guard
  EXPECT_EQ(bits(128, 32), std::string(32, '1'));

  CycBarcode t{};
  ASSERT_TRUE(cyc_barcode_encode(&t, "036000291452", 7, 0));  // 12 digits: leading 0
  CycBarcode u{};
  ASSERT_TRUE(cyc_barcode_encode(&u, "0036000291452", 7, 0));
  EXPECT_EQ(std::memcmp(&t, &u, sizeof t), 0);

  ASSERT_TRUE(cyc_barcode_encode(&s, "96385074", 1, 0));
  EXPECT_EQ(s.bit_count, 132u);
  EXPECT_EQ(bits(36, 7), "1110100");  // '9' with L
  EXPECT_EQ(bits(64, 5), "10101");    // centre guard after four digits

  // Refused texts leave the stream untouched.
  const CycBarcode kept = s;
  for (const char* bad : {"4901234567895", "490123456789X", "4901234", "", "12345678901234", "96385075"})
    EXPECT_FALSE(cyc_barcode_encode(&s, bad, 10, 0)) << bad;
  EXPECT_FALSE(cyc_barcode_encode(&s, nullptr, 10, 0));
  EXPECT_FALSE(cyc_barcode_encode(&s, "4901234567894", 0, 0));
  EXPECT_FALSE(cyc_barcode_encode(&s, "4901234567894", 1000001, 0));
  EXPECT_TRUE(cyc_barcode_encode(&t, "4901234567894", 1000000, 0));
  EXPECT_EQ(std::memcmp(&s, &kept, sizeof s), 0);
}

// Datach: the module under the reader on $6000 bit 3 while $800D bit 7 is set.
TEST(CartBandai, DatachReadsBarcodeOnBit3) {
  ASSERT_TRUE(load(C(157, 0, 256, 0)));
  ASSERT_EQ(g_cyc_cart.eeprom[0].size, 256);
  ASSERT_EQ(g_cyc_cart.eeprom[1].size, 0);
  ASSERT_TRUE(cyc_barcode_encode(&g_cyc_cart.barcode, "4901234567894", 10, 1000));
  u8 v = 0;
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
  cyc_board_write(0x800D, 0x80);
  g_cyc_hw.cycles = 999;
  v = 0xFF;
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v & 0x18, 0x10);  // before the start: bit 3 low; SDA high
  for (u32 module : {0u, 33u, 34u, 36u, 39u, 159u, 160u}) {
    g_cyc_hw.cycles = 1000 + module * 10 + 5;
    ASSERT_TRUE(cyc_board_read(0x6000, &v));
    const u8 want = module < 160 ? g_cyc_cart.barcode.bits[module] : 0;
    EXPECT_EQ((v >> 3) & 1, want) << module;
  }
}

// Datach: the second (128-byte) chip shares SDA and has its own SCL.
TEST(CartBandai, DatachSecondEeprom) {
  Cart k = C(157, 0, 256, 0);
  k.prg_ram = 0x10;
  ASSERT_TRUE(load(k));
  ASSERT_EQ(g_cyc_cart.eeprom[1].size, 128);
  Master m;
  m.second = true;
  m.start();
  EXPECT_TRUE(m.send(0x05 << 1));
  EXPECT_TRUE(m.send(0x5A));
  m.stop();
  cycles(CYC_EEPROM_WRITE_CYCLES);
  EXPECT_EQ(g_cyc_cart.eeprom[1].data[0x05], 0x5A);
  EXPECT_EQ(g_cyc_cart.eeprom[0].state, 0);
  for (u8 b : g_cyc_cart.eeprom[0].data) ASSERT_EQ(b, 0xFF);
  m.start();
  EXPECT_TRUE(m.send(0x05 << 1 | 1));
  EXPECT_EQ(m.receive(false), 0x5A);
  m.stop();
}

TEST(CartBandai, OekaKidsFollowsNametableRow) {
  Cart k = C(96, 0, 128, 0);
  k.chr_ram = 9;  // 32 KB
  ASSERT_TRUE(load(k));
  EXPECT_EQ(g_cyc_cart.watches_ppu_bus, 1);
  cyc_board_ppu_bus_watch(0x0100);
  cyc_board_ppu_bus_watch(0x2300);  // enters $2000-$2FFF: row bits 8-9 = 3
  EXPECT_EQ(chr_banks(), (Banks{12, 13, 14, 15, 12, 13, 14, 15}));
  cyc_board_ppu_bus_watch(0x2100);  // still inside: no change
  EXPECT_EQ(chr_banks()[0], 12);
  cyc_board_ppu_bus_watch(0x1000);
  cyc_board_ppu_bus_watch(0x2100);
  EXPECT_EQ(chr_banks()[0], 4);
}

TEST(CartBandai, CnromProtectionLatchHasBusConflicts) {
  ASSERT_TRUE(load(C(185, 4, 32, 8)));
  cyc_board_write(0x8100, 0x03);
  EXPECT_EQ(g_cyc_cart.latch, 0x03);
  cyc_board_write(0x8000, 0x03);  // ROM byte there is its bank number 0
  EXPECT_EQ(g_cyc_cart.latch, 0x00);
  EXPECT_EQ(chr_banks(), seq(0));
}
