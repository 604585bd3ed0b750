// Cartridge: parsed header, the cartridge record and the board dispatchers.
//
// Sections:
//   1. CycCartInfo and the loader (iNES / NES 2.0 parsing, database, CRC-32)
//   2. Chip sub-records stored inside CycCart
//   3. CycCart (fixed byte layout: it is written raw into save state "CART")
//   4. Slot words and small inline readers shared by the bus, PPU and peeks
//   5. Board table and dispatchers
//
// The CPU reads $8000-$FFFF and the PPU reads pattern memory through the slot
// words without calling into the board; the dispatchers run only for register
// accesses and for the boards whose flags ask for per-dot or per-cycle calls.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

// ---------------------------------------------------------------------------
// 1. Parsed header and loader
// ---------------------------------------------------------------------------

struct CycCartInfo {
  u32 prg_rom_size;  // PRG ROM bytes
  u32 chr_rom_size;  // CHR ROM bytes (0: the board has CHR RAM)
  u32 prg_ram;       // volatile PRG RAM bytes
  u32 prg_nvram;     // battery-backed PRG RAM or serial EEPROM bytes
  u32 chr_ram;       // volatile CHR RAM bytes
  u32 chr_nvram;     // battery-backed CHR RAM bytes
  u16 mapper;        // 12 bits in NES 2.0, 8 in iNES
  u8 submapper;      // 0 for iNES
  u8 nes2;           // header is NES 2.0
  u8 four_screen;
  u8 vertical;       // 1 vertical, 0 horizontal mirroring
  u8 battery;
  u8 trainer;        // a 512-byte trainer follows the header (skipped)
  u8 timing;         // NES 2.0: 0 NTSC, 1 PAL, 2 multiple, 3 Dendy
  u8 console_type;   // 0 is the plain console
  u8 reserved[6];
  u64 data_offset;   // file offset of the ROM body: 16, or 528 with a trainer
};
static_assert(offsetof(CycCartInfo, prg_rom_size) == 0x00);
static_assert(offsetof(CycCartInfo, chr_rom_size) == 0x04);
static_assert(offsetof(CycCartInfo, prg_ram) == 0x08);
static_assert(offsetof(CycCartInfo, prg_nvram) == 0x0C);
static_assert(offsetof(CycCartInfo, chr_ram) == 0x10);
static_assert(offsetof(CycCartInfo, chr_nvram) == 0x14);
static_assert(offsetof(CycCartInfo, mapper) == 0x18);
static_assert(offsetof(CycCartInfo, submapper) == 0x1A);
static_assert(offsetof(CycCartInfo, nes2) == 0x1B);
static_assert(offsetof(CycCartInfo, four_screen) == 0x1C);
static_assert(offsetof(CycCartInfo, vertical) == 0x1D);
static_assert(offsetof(CycCartInfo, battery) == 0x1E);
static_assert(offsetof(CycCartInfo, trainer) == 0x1F);
static_assert(offsetof(CycCartInfo, timing) == 0x20);
static_assert(offsetof(CycCartInfo, console_type) == 0x21);
static_assert(offsetof(CycCartInfo, data_offset) == 0x28);
static_assert(sizeof(CycCartInfo) == 48);

// One known dump of the cartridge database.
struct CycCartDbRow {
  u32 crc32;         // CRC-32 of the ROM body (PRG then CHR)
  u16 mapper;        // mapper to use
  u16 alt_mapper;    // another header mapper that also selects the row
  u8 submapper;
  u8 mirroring;      // 0 keep the header's, 1 horizontal, 2 vertical
  u8 ram_given;      // prg_ram / prg_nvram are to be applied
  u16 prg_ram;
  u16 prg_nvram;
  u8 four_screen;
  u32 prg_rom_size;
  u32 chr_rom_size;  // 0: CHR RAM
};

extern const CycCartDbRow g_cart_db[];
extern const u32 g_cart_db_count;

// Standard CRC-32 (reflected 0xEDB88320) continued from `previous`; 0 starts
// a new sum, so crc32(crc32(0, a), b) is the sum of a followed by b.
u32 cyc_cart_crc32(u32 previous, const u8* bytes, size_t length);
// Fills `info` from the 16-byte header alone. False for a bad signature or
// sizes this header form cannot describe; `info` is then not to be used.
bool cyc_cart_parse_header(const u8* bytes, size_t length, CycCartInfo* info);
// The loader entry: header, size repair from the database, corrections.
// False when the file cannot hold what the header names.
bool cyc_cart_parse_image(const u8* bytes, size_t length, CycCartInfo* info);
// The largest file the loader uses whole, from its first bytes: header,
// trainer and the ROM sizes the header names, or the sizes of a known dump
// the size repair would take instead. Lets a caller refuse a huge file
// before reading it. 0 when the bytes are no cartridge header.
u64 cyc_cart_image_size_max(const u8* header, size_t length);
// Corrects `info` from the database row of the ROM body (PRG plus CHR bytes).
void cyc_cart_db_apply(CycCartInfo* info, const u8* body, size_t body_length);
// True when the board model runs this mapper with these sizes.
bool cyc_cart_board_supported(const CycCartInfo* info);
// Compiled-program check: true when one header form of `info` hashes to
// `expected` for the region.
bool cyc_cart_profile_matches(const CycCartInfo* info, u32 expected, bool pal);

// ---------------------------------------------------------------------------
// 2. Chip sub-records inside CycCart (offsets below are from CycCart's start)
// ---------------------------------------------------------------------------

// Serial EEPROM, a pin-level I2C device (X24C01 / X24C02).
struct CycEeprom {
  u8 data[256];       // contents, 0xFF at load
  u16 size;           // 256, 128, or 0 (absent)
  u8 scl;             // last SCL seen
  u8 sda;             // last SDA seen
  u8 drive_low;       // the chip pulls SDA low
  u8 state;           // 0 idle, 1 device, 2 word address, 3 data in, 4 ack, 5 data out, 6 master ack
  u8 next_state;      // state after the acknowledge
  u8 bit_count;
  u8 shift_in;
  u8 address;         // current word address
  u8 page[4];         // bytes of a pending page write
  u8 page_mask;       // which page bytes are pending
  u8 page_base;       // word address of the page
  u8 ack_phase;
  u8 reserved[7];
  u64 write_due;      // CPU cycle at which the pending write lands (0 none)
};
static_assert(offsetof(CycEeprom, data) == 0x000);
static_assert(offsetof(CycEeprom, size) == 0x100);
static_assert(offsetof(CycEeprom, scl) == 0x102);
static_assert(offsetof(CycEeprom, sda) == 0x103);
static_assert(offsetof(CycEeprom, drive_low) == 0x104);
static_assert(offsetof(CycEeprom, state) == 0x105);
static_assert(offsetof(CycEeprom, next_state) == 0x106);
static_assert(offsetof(CycEeprom, bit_count) == 0x107);
static_assert(offsetof(CycEeprom, shift_in) == 0x108);
static_assert(offsetof(CycEeprom, address) == 0x109);
static_assert(offsetof(CycEeprom, page) == 0x10A);
static_assert(offsetof(CycEeprom, page_mask) == 0x10E);
static_assert(offsetof(CycEeprom, page_base) == 0x10F);
static_assert(offsetof(CycEeprom, ack_phase) == 0x110);
static_assert(offsetof(CycEeprom, write_due) == 0x118);
static_assert(sizeof(CycEeprom) == 288);

// Datach barcode reader stream.
struct CycBarcode {
  u8 bits[192];
  u32 bit_count;
  u32 cycles_per_bit;
  u64 start_cycle;
};
static_assert(offsetof(CycBarcode, bits) == 0x00);
static_assert(offsetof(CycBarcode, bit_count) == 0xC0);
static_assert(offsetof(CycBarcode, cycles_per_bit) == 0xC4);
static_assert(offsetof(CycBarcode, start_cycle) == 0xC8);
static_assert(sizeof(CycBarcode) == 208);

// One MMC5 pulse channel ($5000-$5003 / $5004-$5007).
struct CycMmc5Pulse {
  u8 reg[4];          // reg1 is never written
  u8 length;
  u8 step;            // sequence step
  u8 decay;
  u8 divider;
  u8 start;
  u8 reserved;
  u16 timer;
};
static_assert(offsetof(CycMmc5Pulse, length) == 4);
static_assert(offsetof(CycMmc5Pulse, start) == 8);
static_assert(offsetof(CycMmc5Pulse, timer) == 10);
static_assert(sizeof(CycMmc5Pulse) == 12);

// Disk drive of the disk system's RAM adapter.
struct CycFdsDrive {
  u16 irq_reload;        // $4020 / $4021
  u16 irq_counter;
  u8 irq_enabled;
  u8 irq_repeat;         // $4022 bit 0
  u8 disk_regs;          // $4023 bit 0
  u8 sound_regs;         // $4023 bit 1
  u8 write_data;         // $4024
  u8 ctrl;               // last $4025
  u8 motor_on;
  u8 transfer_reset;
  u8 read_mode;
  u8 crc_control;
  u8 rw_start;
  u8 disk_irq_enabled;
  u8 ext_out;            // $4026
  u8 timer_irq;
  u8 disk_irq;
  u8 transfer;
  u8 read_data;          // $4031
  u8 bad_crc;
  u8 end_of_head;
  u8 gap_ended;
  u8 scanning;
  u8 prev_crc_control;
  u8 at_end;
  u8 spare0;
  u16 crc;
  u16 spare1;
  u32 delay;             // CPU cycles until the next transfer step
  u32 position;          // head position in the inserted side's live track
};
static_assert(offsetof(CycFdsDrive, irq_counter) == 2);
static_assert(offsetof(CycFdsDrive, irq_enabled) == 4);
static_assert(offsetof(CycFdsDrive, ext_out) == 16);
static_assert(offsetof(CycFdsDrive, at_end) == 26);
static_assert(offsetof(CycFdsDrive, crc) == 28);
static_assert(offsetof(CycFdsDrive, delay) == 32);
static_assert(offsetof(CycFdsDrive, position) == 36);
static_assert(sizeof(CycFdsDrive) == 40);

// Disk system sound.
struct CycFdsAudio {
  u8 wave[64];
  u8 wave_write;         // $4089 bit 7
  u8 regs[11];           // last $4080-$408A
  u8 vol_speed;
  u8 vol_gain;
  u8 vol_off;
  u8 vol_inc;
  u8 mod_speed;
  u8 mod_gain;
  u8 mod_off;
  u8 mod_inc;
  u16 vol_freq;
  u16 mod_freq;
  u32 vol_timer;
  u32 mod_timer;
  u8 master_speed;       // $408A
  u8 env_disabled;
  u8 halt;
  u8 master_vol;
  i8 mod_counter;
  u8 mod_disabled;
  u8 mod_pos;
  u8 mod_table[64];
  u8 spare0;
  u16 mod_acc;
  u16 wave_acc;
  i32 mod_out;
  u8 wave_pos;
  u8 out;
  u8 spare1[2];
};
static_assert(offsetof(CycFdsAudio, wave_write) == 64);
static_assert(offsetof(CycFdsAudio, regs) == 65);
static_assert(offsetof(CycFdsAudio, vol_speed) == 76);
static_assert(offsetof(CycFdsAudio, mod_inc) == 83);
static_assert(offsetof(CycFdsAudio, vol_freq) == 84);
static_assert(offsetof(CycFdsAudio, mod_freq) == 86);
static_assert(offsetof(CycFdsAudio, vol_timer) == 88);
static_assert(offsetof(CycFdsAudio, mod_timer) == 92);
static_assert(offsetof(CycFdsAudio, master_speed) == 96);
static_assert(offsetof(CycFdsAudio, mod_counter) == 100);
static_assert(offsetof(CycFdsAudio, mod_pos) == 102);
static_assert(offsetof(CycFdsAudio, mod_table) == 103);
static_assert(offsetof(CycFdsAudio, mod_acc) == 168);
static_assert(offsetof(CycFdsAudio, wave_acc) == 170);
static_assert(offsetof(CycFdsAudio, mod_out) == 172);
static_assert(offsetof(CycFdsAudio, wave_pos) == 176);
static_assert(offsetof(CycFdsAudio, out) == 177);
static_assert(sizeof(CycFdsAudio) == 180);

// VRC6 sound.
struct CycVrc6Sound {
  u8 pulse1[3];          // $9000-$9002
  u8 pulse2[3];          // $A000-$A002
  u8 saw[3];             // $B000-$B002
  u8 freq_ctrl;          // $9003 & 7
  u8 pulse_step[2];
  u8 saw_step;
  u8 saw_acc;
  u16 timer[3];
};
static_assert(offsetof(CycVrc6Sound, freq_ctrl) == 9);
static_assert(offsetof(CycVrc6Sound, pulse_step) == 10);
static_assert(offsetof(CycVrc6Sound, saw_step) == 12);
static_assert(offsetof(CycVrc6Sound, saw_acc) == 13);
static_assert(offsetof(CycVrc6Sound, timer) == 14);
static_assert(sizeof(CycVrc6Sound) == 20);

// Namco 163 / 175 / 340.
struct CycNamco {
  u8 regs[15];           // 0-7 CHR, 8-11 nametables, 12-14 PRG
  u8 f800;               // $F800 value
  u8 c000;               // $C000 value (Namco 175 RAM enable)
  u8 sound_addr;
  u8 auto_inc;
  u8 sound_div;
  u8 channel;            // current channel
  u8 reserved;
  u16 irq_counter;       // bit 15 enable
  i16 output;            // current channel output
};
static_assert(offsetof(CycNamco, f800) == 0x0F);
static_assert(offsetof(CycNamco, c000) == 0x10);
static_assert(offsetof(CycNamco, channel) == 0x14);
static_assert(offsetof(CycNamco, irq_counter) == 0x16);
static_assert(offsetof(CycNamco, output) == 0x18);
static_assert(sizeof(CycNamco) == 26);

// Jaleco SS88006.
struct CycSs88006 {
  u8 prg[3];
  u8 chr[8];
  u8 ram_ctrl;
  u8 reload[4];          // reload nibbles
  u8 irq_ctrl;
  u8 mirroring;
  u16 counter;
};
static_assert(offsetof(CycSs88006, chr) == 3);
static_assert(offsetof(CycSs88006, ram_ctrl) == 11);
static_assert(offsetof(CycSs88006, reload) == 12);
static_assert(offsetof(CycSs88006, irq_ctrl) == 16);
static_assert(offsetof(CycSs88006, mirroring) == 17);
static_assert(offsetof(CycSs88006, counter) == 18);
static_assert(sizeof(CycSs88006) == 20);

// Tengen RAMBO-1.
struct CycRambo {
  u8 regs[16];           // R0-R15
  u8 cycle_mode;
  u8 prescaler;
  u8 irq_delay;
  u8 a10[8];             // per-slot A10 flags
};
static_assert(offsetof(CycRambo, cycle_mode) == 16);
static_assert(offsetof(CycRambo, irq_delay) == 18);
static_assert(offsetof(CycRambo, a10) == 19);
static_assert(sizeof(CycRambo) == 27);

// Sunsoft FME-7 (registers 13-15 are the IRQ fields after them).
struct CycFme7 {
  u8 command;
  u8 regs[13];           // 0-7 CHR, 8 $6000 bank, 9-11 PRG, 12 mirroring
  u8 irq_control;
  u8 reserved;
  u16 irq_counter;
};
static_assert(offsetof(CycFme7, regs) == 1);
static_assert(offsetof(CycFme7, irq_control) == 14);
static_assert(offsetof(CycFme7, irq_counter) == 16);
static_assert(sizeof(CycFme7) == 18);

// Sunsoft 5B sound.
struct CycSunsoft5b {
  u8 regs[16];
  u8 select;
  u8 prescaler;
  u8 noise_toggle;
  u8 noise_counter;
  u8 tone_out;           // bits 0-2
  u8 env_level;
  u8 env_attack;
  u8 env_hold;
  u16 tone_counter[3];
  u16 env_counter;
  u32 noise_shift;
};
static_assert(offsetof(CycSunsoft5b, select) == 0x10);
static_assert(offsetof(CycSunsoft5b, tone_out) == 0x14);
static_assert(offsetof(CycSunsoft5b, env_hold) == 0x17);
static_assert(offsetof(CycSunsoft5b, tone_counter) == 0x18);
static_assert(offsetof(CycSunsoft5b, env_counter) == 0x1E);
static_assert(offsetof(CycSunsoft5b, noise_shift) == 0x20);
static_assert(sizeof(CycSunsoft5b) == 36);

// VRC7 register side (the FM core is a separate object).
struct CycVrc7 {
  u8 regs[64];
  u8 addr;               // address latch
  u8 reserved0[7];
  u64 clock_acc;
  i16 last_sample;       // last FM sample
  u8 reserved1[6];
};
static_assert(offsetof(CycVrc7, addr) == 0x40);
static_assert(offsetof(CycVrc7, clock_acc) == 0x48);
static_assert(offsetof(CycVrc7, last_sample) == 0x50);
static_assert(sizeof(CycVrc7) == 88);

// ---------------------------------------------------------------------------
// 3. The cartridge record
// ---------------------------------------------------------------------------

constexpr u32 CYC_CART_RAM_SIZE = 131072;  // cartridge RAM (PRG RAM or the disk system's 32 KB)
constexpr u32 CYC_BOARD_BLOCK_SIZE = 648;  // cleared by every board reset

struct CycCart {
  u8* prg;                   // PRG buffer (0 in the save state)
  u32 prg_rom_size;
  u32 prg_banks;             // PRG buffer size / 4,096
  u8* chr;                   // CHR buffer (0 in the save state)
  u32 chr_size;              // CHR ROM bytes, or CHR RAM bytes without CHR ROM
  u32 chr_banks;             // power-of-two CHR size / 1,024
  u8 chr_is_ram;
  u8 reserved0[3];
  u32 chr_ram_offset;        // CHR RAM after the CHR ROM area (mappers 77, 119), else 0
  u32 chr_ram_size;
  u8 chr_writable[8];        // per 1 KB pattern slot
  u8 chr_ciram_mask;         // bit n: pattern slot n reads nametable RAM
  u8 reserved1[3];
  u32 prg_slots[8];          // CPU $8000-$FFFF by 4 KB (slot words, section 4)
  u32 chr_slots[8];          // PPU $0000-$1FFF by 1 KB: offsets into the CHR buffer
  CycCartInfo info;
  CycEeprom eeprom[2];
  CycBarcode barcode;
  u8 internal_ram[1024];     // MMC5 expansion RAM, Namco 163 sound and battery RAM
  u32 prg_ram_size;          // volatile + battery
  u32 prg_ram_bank;          // byte offset added to $6000-$7FFF accesses
  u16 mapper;                // what every dispatcher switches on
  u8 mirroring;              // 0 horizontal, 1 vertical, 2 one-screen lower, 3 one-screen upper
  u8 watches_ppu_bus;        // call cyc_board_ppu_bus_watch every dot
  u8 cycle_tick;             // call cyc_board_cpu_cycle every CPU cycle
  u8 is_fds;                 // mapper 20
  u8 ram[CYC_CART_RAM_SIZE]; // volatile part first, then the battery part
  u8 ram_present;
  u8 ram_readable;
  u8 ram_writable;
  u8 reserved2[7];

  // Board block: CYC_BOARD_BLOCK_SIZE bytes from `shift`, cleared by reset.
  u8 shift;                  // serial shift register
  u8 shift_count;
  u8 control;                // control or mode register
  u8 aux_b;                  // second register (CHR 0, latch 0, outer bank)
  u8 aux_c;                  // third register (CHR 1, latch 1)
  u8 prg_reg;                // PRG bank register
  u8 reserved3[2];
  u64 stamp;                 // a CPU cycle count (last serial write; first counting IRQ cycle)
  u8 bank_select;
  u8 bank_regs[8];           // R0-R7
  u8 mirror_reg;
  u8 ram_protect;
  u8 irq_latch;
  u8 irq_counter;
  u8 irq_reload;
  u8 irq_enabled;
  u8 irq_pending;            // the board drives /IRQ low
  u8 a12_level;
  u8 reserved4[7];
  u64 a12_low_cycle;         // CPU cycle at which A12 last fell
  u8 latch;                  // last value latched by a discrete board
  u8 chr_enable_count;       // mapper 185: $2007 reads counted, saturating at 255
  u8 chr_latch_pending;      // MMC2/MMC4
  u8 reserved5;
  u16 last_ppu_addr;
  u16 wide_regs[8];          // 9-bit VRC CHR registers; X1-017 RAM enables
  u16 irq_reload16;
  u16 irq_counter16;
  i16 irq_prescaler;
  u8 irq_control;
  u8 reserved6[3];

  // MMC5.
  u8 mmc5_prg[5];            // $5113-$5117
  u8 reserved7;
  u16 mmc5_chr[12];          // $5120-$512B in 1 KB units
  u8 mmc5_prg_mode;
  u8 mmc5_chr_mode;
  u8 mmc5_protect[2];
  u8 mmc5_exram_mode;
  u8 mmc5_nt_map;
  u8 mmc5_fill_tile;
  u8 mmc5_fill_attr;
  u8 mmc5_chr_upper;
  u8 mmc5_last_set_b;
  u8 mmc5_ppu_ctrl;
  u8 mmc5_ppu_mask;
  u8 mmc5_split_ctrl;
  u8 mmc5_split_scroll;
  u8 mmc5_split_bank;
  u8 mmc5_split_y;
  u8 mmc5_split_tile;
  u8 mmc5_in_split;
  u8 mmc5_mul[2];
  u8 mmc5_irq_line;
  u8 mmc5_irq_enable;
  u8 mmc5_irq_pending;
  u8 mmc5_in_frame;
  u8 mmc5_line;
  u8 mmc5_fetch_seen;
  u8 mmc5_idle;
  u8 mmc5_repeats;
  u8 mmc5_fetch;
  u8 mmc5_exbyte;
  u8 mmc5_bg_fetch;
  u8 reserved8;
  u16 mmc5_last_addr;
  u16 mmc5_split_addr;
  u8 mmc5_pin_dir;
  u8 mmc5_pin_out;
  u8 mmc5_timer_on;
  u8 mmc5_timer_irq;
  u16 mmc5_timer;
  u64 mmc5_timer_stamp;
  CycMmc5Pulse mmc5_pulse[2];
  u16 mmc5_frame_div;
  u8 mmc5_status;
  u8 mmc5_pcm_ctrl;
  u8 mmc5_pcm_irq;
  u8 mmc5_pcm;
  u8 reserved9[2];

  // Other chips.
  CycFdsDrive fds_drive;
  CycFdsAudio fds_audio;
  CycVrc6Sound vrc6;
  CycNamco namco;
  CycSs88006 ss88006;
  CycRambo rambo;
  u8 reserved10;
  CycFme7 fme7;
  CycSunsoft5b s5b;
  CycVrc7 vrc7;
};

#define CYC_CART_OFF(field, off) static_assert(offsetof(CycCart, field) == (off), #field)
CYC_CART_OFF(prg, 0x0);
CYC_CART_OFF(prg_rom_size, 0x8);
CYC_CART_OFF(prg_banks, 0xC);
CYC_CART_OFF(chr, 0x10);
CYC_CART_OFF(chr_size, 0x18);
CYC_CART_OFF(chr_banks, 0x1C);
CYC_CART_OFF(chr_is_ram, 0x20);
CYC_CART_OFF(chr_ram_offset, 0x24);
CYC_CART_OFF(chr_ram_size, 0x28);
CYC_CART_OFF(chr_writable, 0x2C);
CYC_CART_OFF(chr_ciram_mask, 0x34);
CYC_CART_OFF(prg_slots, 0x38);
CYC_CART_OFF(chr_slots, 0x58);
CYC_CART_OFF(info, 0x78);
CYC_CART_OFF(info.prg_rom_size, 0x78);
CYC_CART_OFF(info.chr_rom_size, 0x7C);
CYC_CART_OFF(info.prg_ram, 0x80);
CYC_CART_OFF(info.prg_nvram, 0x84);
CYC_CART_OFF(info.chr_ram, 0x88);
CYC_CART_OFF(info.chr_nvram, 0x8C);
CYC_CART_OFF(info.mapper, 0x90);
CYC_CART_OFF(info.submapper, 0x92);
CYC_CART_OFF(info.nes2, 0x93);
CYC_CART_OFF(info.four_screen, 0x94);
CYC_CART_OFF(info.vertical, 0x95);
CYC_CART_OFF(info.battery, 0x96);
CYC_CART_OFF(info.trainer, 0x97);
CYC_CART_OFF(info.timing, 0x98);
CYC_CART_OFF(info.console_type, 0x99);
CYC_CART_OFF(info.data_offset, 0xA0);
CYC_CART_OFF(eeprom[0], 0xA8);
CYC_CART_OFF(eeprom[1], 0x1C8);
CYC_CART_OFF(barcode, 0x2E8);
CYC_CART_OFF(internal_ram, 0x3B8);
CYC_CART_OFF(prg_ram_size, 0x7B8);
CYC_CART_OFF(prg_ram_bank, 0x7BC);
CYC_CART_OFF(mapper, 0x7C0);
CYC_CART_OFF(mirroring, 0x7C2);
CYC_CART_OFF(watches_ppu_bus, 0x7C3);
CYC_CART_OFF(cycle_tick, 0x7C4);
CYC_CART_OFF(is_fds, 0x7C5);
CYC_CART_OFF(ram, 0x7C6);
CYC_CART_OFF(ram_present, 0x207C6);
CYC_CART_OFF(ram_readable, 0x207C7);
CYC_CART_OFF(ram_writable, 0x207C8);
CYC_CART_OFF(shift, 0x207D0);
CYC_CART_OFF(shift_count, 0x207D1);
CYC_CART_OFF(control, 0x207D2);
CYC_CART_OFF(aux_b, 0x207D3);
CYC_CART_OFF(aux_c, 0x207D4);
CYC_CART_OFF(prg_reg, 0x207D5);
CYC_CART_OFF(stamp, 0x207D8);
CYC_CART_OFF(bank_select, 0x207E0);
CYC_CART_OFF(bank_regs, 0x207E1);
CYC_CART_OFF(mirror_reg, 0x207E9);
CYC_CART_OFF(ram_protect, 0x207EA);
CYC_CART_OFF(irq_latch, 0x207EB);
CYC_CART_OFF(irq_counter, 0x207EC);
CYC_CART_OFF(irq_reload, 0x207ED);
CYC_CART_OFF(irq_enabled, 0x207EE);
CYC_CART_OFF(irq_pending, 0x207EF);
CYC_CART_OFF(a12_level, 0x207F0);
CYC_CART_OFF(a12_low_cycle, 0x207F8);
CYC_CART_OFF(latch, 0x20800);
CYC_CART_OFF(chr_enable_count, 0x20801);
CYC_CART_OFF(chr_latch_pending, 0x20802);
CYC_CART_OFF(last_ppu_addr, 0x20804);
CYC_CART_OFF(wide_regs, 0x20806);
CYC_CART_OFF(irq_reload16, 0x20816);
CYC_CART_OFF(irq_counter16, 0x20818);
CYC_CART_OFF(irq_prescaler, 0x2081A);
CYC_CART_OFF(irq_control, 0x2081C);
CYC_CART_OFF(mmc5_prg, 0x20820);
CYC_CART_OFF(mmc5_chr, 0x20826);
CYC_CART_OFF(mmc5_prg_mode, 0x2083E);
CYC_CART_OFF(mmc5_chr_mode, 0x2083F);
CYC_CART_OFF(mmc5_protect, 0x20840);
CYC_CART_OFF(mmc5_exram_mode, 0x20842);
CYC_CART_OFF(mmc5_nt_map, 0x20843);
CYC_CART_OFF(mmc5_fill_tile, 0x20844);
CYC_CART_OFF(mmc5_fill_attr, 0x20845);
CYC_CART_OFF(mmc5_chr_upper, 0x20846);
CYC_CART_OFF(mmc5_last_set_b, 0x20847);
CYC_CART_OFF(mmc5_ppu_ctrl, 0x20848);
CYC_CART_OFF(mmc5_ppu_mask, 0x20849);
CYC_CART_OFF(mmc5_split_ctrl, 0x2084A);
CYC_CART_OFF(mmc5_split_scroll, 0x2084B);
CYC_CART_OFF(mmc5_split_bank, 0x2084C);
CYC_CART_OFF(mmc5_split_y, 0x2084D);
CYC_CART_OFF(mmc5_split_tile, 0x2084E);
CYC_CART_OFF(mmc5_in_split, 0x2084F);
CYC_CART_OFF(mmc5_mul, 0x20850);
CYC_CART_OFF(mmc5_irq_line, 0x20852);
CYC_CART_OFF(mmc5_irq_enable, 0x20853);
CYC_CART_OFF(mmc5_irq_pending, 0x20854);
CYC_CART_OFF(mmc5_in_frame, 0x20855);
CYC_CART_OFF(mmc5_line, 0x20856);
CYC_CART_OFF(mmc5_fetch_seen, 0x20857);
CYC_CART_OFF(mmc5_idle, 0x20858);
CYC_CART_OFF(mmc5_repeats, 0x20859);
CYC_CART_OFF(mmc5_fetch, 0x2085A);
CYC_CART_OFF(mmc5_exbyte, 0x2085B);
CYC_CART_OFF(mmc5_bg_fetch, 0x2085C);
CYC_CART_OFF(mmc5_last_addr, 0x2085E);
CYC_CART_OFF(mmc5_split_addr, 0x20860);
CYC_CART_OFF(mmc5_pin_dir, 0x20862);
CYC_CART_OFF(mmc5_pin_out, 0x20863);
CYC_CART_OFF(mmc5_timer_on, 0x20864);
CYC_CART_OFF(mmc5_timer_irq, 0x20865);
CYC_CART_OFF(mmc5_timer, 0x20866);
CYC_CART_OFF(mmc5_timer_stamp, 0x20868);
CYC_CART_OFF(mmc5_pulse[0], 0x20870);
CYC_CART_OFF(mmc5_pulse[0].timer, 0x2087A);
CYC_CART_OFF(mmc5_pulse[1], 0x2087C);
CYC_CART_OFF(mmc5_pulse[1].timer, 0x20886);
CYC_CART_OFF(mmc5_frame_div, 0x20888);
CYC_CART_OFF(mmc5_status, 0x2088A);
CYC_CART_OFF(mmc5_pcm_ctrl, 0x2088B);
CYC_CART_OFF(mmc5_pcm_irq, 0x2088C);
CYC_CART_OFF(mmc5_pcm, 0x2088D);
CYC_CART_OFF(fds_drive, 0x20890);
CYC_CART_OFF(fds_audio, 0x208B8);
CYC_CART_OFF(vrc6, 0x2096C);
CYC_CART_OFF(vrc6.freq_ctrl, 0x20975);
CYC_CART_OFF(vrc6.timer, 0x2097A);
CYC_CART_OFF(namco, 0x20980);
CYC_CART_OFF(namco.regs[8], 0x20988);
CYC_CART_OFF(namco.regs[12], 0x2098C);
CYC_CART_OFF(namco.f800, 0x2098F);
CYC_CART_OFF(namco.c000, 0x20990);
CYC_CART_OFF(namco.sound_addr, 0x20991);
CYC_CART_OFF(namco.auto_inc, 0x20992);
CYC_CART_OFF(namco.sound_div, 0x20993);
CYC_CART_OFF(namco.channel, 0x20994);
CYC_CART_OFF(namco.irq_counter, 0x20996);
CYC_CART_OFF(namco.output, 0x20998);
CYC_CART_OFF(ss88006, 0x2099A);
CYC_CART_OFF(ss88006.chr, 0x2099D);
CYC_CART_OFF(ss88006.ram_ctrl, 0x209A5);
CYC_CART_OFF(ss88006.reload, 0x209A6);
CYC_CART_OFF(ss88006.irq_ctrl, 0x209AA);
CYC_CART_OFF(ss88006.mirroring, 0x209AB);
CYC_CART_OFF(ss88006.counter, 0x209AC);
CYC_CART_OFF(rambo, 0x209AE);
CYC_CART_OFF(rambo.cycle_mode, 0x209BE);
CYC_CART_OFF(rambo.prescaler, 0x209BF);
CYC_CART_OFF(rambo.irq_delay, 0x209C0);
CYC_CART_OFF(rambo.a10, 0x209C1);
CYC_CART_OFF(fme7, 0x209CA);
CYC_CART_OFF(fme7.regs, 0x209CB);
CYC_CART_OFF(fme7.regs[12], 0x209D7);
CYC_CART_OFF(fme7.irq_control, 0x209D8);
CYC_CART_OFF(fme7.irq_counter, 0x209DA);
CYC_CART_OFF(s5b, 0x209DC);
CYC_CART_OFF(s5b.select, 0x209EC);
CYC_CART_OFF(s5b.prescaler, 0x209ED);
CYC_CART_OFF(s5b.noise_toggle, 0x209EE);
CYC_CART_OFF(s5b.noise_counter, 0x209EF);
CYC_CART_OFF(s5b.tone_out, 0x209F0);
CYC_CART_OFF(s5b.env_level, 0x209F1);
CYC_CART_OFF(s5b.env_attack, 0x209F2);
CYC_CART_OFF(s5b.env_hold, 0x209F3);
CYC_CART_OFF(s5b.tone_counter, 0x209F4);
CYC_CART_OFF(s5b.env_counter, 0x209FA);
CYC_CART_OFF(s5b.noise_shift, 0x209FC);
CYC_CART_OFF(vrc7, 0x20A00);
CYC_CART_OFF(vrc7.addr, 0x20A40);
CYC_CART_OFF(vrc7.clock_acc, 0x20A48);
CYC_CART_OFF(vrc7.last_sample, 0x20A50);
#undef CYC_CART_OFF
static_assert(offsetof(CycCart, shift) + CYC_BOARD_BLOCK_SIZE == sizeof(CycCart));
static_assert(sizeof(CycCart) == 133720);

extern CycCart g_cyc_cart;

// ---------------------------------------------------------------------------
// 4. Slot words and inline readers
// ---------------------------------------------------------------------------

// PRG slot word: bit 30 open bus (nothing drives the bus); else bit 31
// cartridge RAM at (word | (addr & 0xFFF)) & 0x1FFFF; else PRG buffer offset
// word | (addr & 0xFFF).
constexpr u32 CYC_SLOT_OPEN = 0x40000000u;
constexpr u32 CYC_SLOT_RAM = 0x80000000u;
constexpr u32 CYC_SLOT_RAM_MASK = 0x1FFFFu;
// Bit 29: a page whose reads the disk system must see (the disk-ID check's
// first two bytes), set only while the interpreter's fast cycles run it
// (cyc_fds_fast_begin) so that they leave their plain ROM read there at no
// cost to any other page; no stored, hashed or dumped word ever holds it.
constexpr u32 CYC_SLOT_HOOK = 0x20000000u;

// Reads $8000-$FFFF through the PRG slots. False for an open-bus slot
// (`*out` untouched): the caller keeps its data-bus value.
inline bool cyc_cart_prg_read(u16 addr, u8* out) {
  const u32 word = g_cyc_cart.prg_slots[(addr >> 12) & 7] & ~CYC_SLOT_HOOK;
  if (word & CYC_SLOT_OPEN) return false;
  const u32 off = word | (addr & 0xFFFu);
  if (word & CYC_SLOT_RAM) {
    *out = g_cyc_cart.ram[off & CYC_SLOT_RAM_MASK];
  } else {
    *out = g_cyc_cart.prg[off];
  }
  return true;
}

// Offset into the CHR buffer of pattern address a ($0000-$1FFF) through the
// CHR slots; CHR RAM alone wraps at its size.
inline u32 cyc_cart_chr_offset(u16 a) {
  u32 off = g_cyc_cart.chr_slots[(a >> 10) & 7] | (a & 0x3FFu);
  if (g_cyc_cart.chr_is_ram && g_cyc_cart.chr_size != 0) off %= g_cyc_cart.chr_size;
  return off;
}

// True when a CHR buffer byte backs `off`: anywhere in CHR RAM, below the
// ROM size in CHR ROM, or inside the CHR RAM that follows the ROM area
// (mappers 77 and 119). Lets peeks return the byte the PPU reads, not 0.
inline bool cyc_cart_chr_backed(u32 off) {
  if (!g_cyc_cart.chr) return false;
  if (g_cyc_cart.chr_is_ram || off < g_cyc_cart.chr_size) return true;
  return g_cyc_cart.chr_ram_size != 0 && off >= g_cyc_cart.chr_ram_offset &&
         off - g_cyc_cart.chr_ram_offset < g_cyc_cart.chr_ram_size;
}

// Side-effect-free pattern byte at a through the CHR slots (every board but
// MMC5, whose CHR translation is its own), 0 where nothing backs it.
inline u8 cyc_cart_chr_peek(u16 a) {
  const u32 off = cyc_cart_chr_offset(a & 0x1FFF);
  return cyc_cart_chr_backed(off) ? g_cyc_cart.chr[off] : 0;
}

// The boards that give the nametable A10 themselves.
inline bool cyc_board_has_nametable_a10() {
  switch (g_cyc_cart.mapper) {
    case 19: case 24: case 26: case 95: case 118: case 158: case 207: return true;
    default: return false;
  }
}

// Index into `ram` of a $6000-$7FFF access; only valid with `ram_present`
// (so `prg_ram_size` is not 0).
inline u32 cyc_cart_ram_index(u16 addr) {
  return ((addr & 0x1FFFu) + g_cyc_cart.prg_ram_bank) % g_cyc_cart.prg_ram_size;
}

// ---------------------------------------------------------------------------
// 5. Board table and dispatchers
// ---------------------------------------------------------------------------

struct CycBoardDesc {
  u32 mapper;
  const char* name;
  u8 watches_ppu_bus;  // the board watches the PPU address bus every dot
  u8 default_ram;      // 8 KB of PRG RAM for a board set up without a header
};

// The boards the console runs; a mapper without a row is refused at load.
extern const CycBoardDesc g_board_table[];
extern const u32 g_board_table_count;
// The row of `mapper`, or null.
const CycBoardDesc* cyc_board_find(u32 mapper);

// Power-on / reset of the board: clears the board block and volatile RAM,
// keeps ROMs, battery RAM and EEPROM contents; lays out the slots.
void cyc_board_reset();
// Every CPU write to $4020-$FFFF (with MMC5 also below $4020).
void cyc_board_write(u16 address, u8 value);
// CPU read of $4020-$7FFF; `*value` comes in as the open-bus byte. True when
// the board drove the bus (`*value` is the byte read).
bool cyc_board_read(u16 address, u8* value);
// Every PPU dot with the PPU address bus, when `watches_ppu_bus` is set.
void cyc_board_ppu_bus_watch(u16 address);
// For a watching board the PPU may run deferred on: how many PPU clock
// phases from now its watch, run late by a catch-up (at the CPU cycle and
// tick each dot fell on), cannot change anything the CPU sees. ~0u: never;
// 0: it cannot tell, the PPU runs in step.
u32 cyc_board_ppu_quiet_phases();
// The watch depends only on the last address it saw, not on when it ran nor
// on the addresses in between (a catch-up may skip to the last one).
bool cyc_board_ppu_watch_timeless();
// The watch looks only at address bit 12 and at the CPU cycle and tick it
// runs at, keeps the last level in `a12_level` and acts only when it
// changes, and changes nothing the PPU reads (a catch-up may run the PPU
// ahead and hand it the edges afterwards, each at its own dot's time).
inline bool cyc_board_ppu_watch_a12() {
  const u16 m = g_cyc_cart.mapper;
  return m == 4 || m == 118 || m == 119 || m == 48 || m == 64 || m == 158;
}
// For an A12 watch: the counting A12 rises (each after the low time the
// filter asks for) up to and with the first that changes what the CPU sees;
// ~0u: none does. 0 for any other board.
u32 cyc_board_ppu_a12_clocks();
// Every CPU cycle at master tick 0, when `cycle_tick` is set.
void cyc_board_cpu_cycle();
// While set (by the frame runner while the PPU runs deferred, and on MMC5)
// the board's sound chip runs behind the CPU and the cycle step leaves it.
// Only the chips whose steps look at nothing but their own registers (VRC6,
// VRC7, 5B, Namco 163, MMC5's pulses) run behind.
enum : u8 {
  CYC_SOUND_IN_STEP = 0,
  // Nobody hears it: cyc_board_sound_catch_up runs the owed cycles before
  // any CPU access to the board and at the runner's stops.
  CYC_SOUND_BEHIND_CPU = 1,
  // It is heard: the APU steps it just before it takes each of its levels
  // (cyc_board_sound_step), deferred steps included, so settling the APU
  // catches it up. Not with extra lines, on which the APU stops.
  CYC_SOUND_WITH_APU = 2,
};
extern u8 g_cyc_board_sound_lazy;
// The CPU cycle count the chip has run to, running behind the CPU.
extern u64 g_cyc_board_sound_at;
// Starts (true, where the loaded board allows) or ends the chip running
// behind; ending catches it up first.
void cyc_board_sound_defer(bool on);
// Runs the chip's owed cycles, up to the CPU's cycle count
// (CYC_SOUND_BEHIND_CPU).
void cyc_board_sound_catch_up();
// One cycle of the chip (CYC_SOUND_WITH_APU); false when nothing its
// level is made of moved (the level stays as it was).
bool cyc_board_sound_step();
// CYC_SOUND_WITH_APU: how many of the chip's next steps surely leave its
// level as it is (0 where the board cannot tell; a board may stop counting
// once it has told `most`), and those steps at once.
bool cyc_board_sound_tells_quiet();
u32 cyc_board_sound_quiet(u32 most);
void cyc_board_sound_run_quiet(u32 n);
// Brings the chip up to date before something looks at it or changes it.
void cyc_board_sound_sync_apu();
inline void cyc_board_sound_sync() {
  if (__builtin_expect(g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP, 0)) {
    if (g_cyc_board_sound_lazy == CYC_SOUND_BEHIND_CPU) cyc_board_sound_catch_up();
    else cyc_board_sound_sync_apu();
  }
}
// The cycle step would change nothing, this cycle and every later one,
// until a CPU access to the board or a PPU watch's clock that changes what
// the CPU sees (which the deferred horizon stops at): a counter switched
// off, or waiting for its next A12 clock. The settled fast cycles skip it
// then. False for a board whose step always works (sound in step).
bool cyc_board_cycle_idle();
// Nametable RAM address bit 10 (0 or 0x400) for the boards of
// cyc_board_has_nametable_a10.
u16 cyc_board_nametable_a10(u16 address);
// PRG slot i = 4 KB bank i, CHR slot i = 1 KB bank i, each masked.
void cyc_board_layout_linear();
// PRG slots 0-3 banks 0-3, slots 4-7 the last 16 KB; CHR linear.
void cyc_board_layout_last_fixed();

// Chip bodies behind the inline entries below.
void cyc_board_read_snoop_chip(u16 address, u8 value);
bool cyc_board_nametable_fetch_chip(u16 address, bool rd, u8* value);
bool cyc_board_nametable_window_chip(u16 address, const u8** window);
void cyc_board_mmc2_latch_chip(bool rd);
double cyc_board_expaudio_sample_chip();

// After every CPU read of $8000-$FFFF, with the byte read.
inline void cyc_board_read_snoop(u16 address, u8 value) {
  const u16 m = g_cyc_cart.mapper;
  if (m == 5 || m == 20) cyc_board_read_snoop_chip(address, value);
}

// Every PPU read of $2000-$3FFF before nametable RAM is read. True when the
// board supplies the byte (with rd false: claims it without a value).
inline bool cyc_board_nametable_fetch(u16 address, bool rd, u8* value) {
  switch (g_cyc_cart.mapper) {
    case 5: case 19: case 24: case 26: case 68:
      return cyc_board_nametable_fetch_chip(address, rd, value);
    default:
      return false;
  }
}

// For the boards above but MMC5, on the deferred path: true with *window
// the 1 KB the board gives for the nametable page of `address` (false where
// CIRAM answers). Only while cyc_board_nametable_windows_ok holds.
inline bool cyc_board_nametable_window(u16 address, const u8** window) {
  switch (g_cyc_cart.mapper) {
    case 19: case 24: case 26: case 68:
      return cyc_board_nametable_window_chip(address, window);
    default:
      return false;
  }
}
// The board's CHR comes in whole 1 KB pages, so a page from CHR reads
// straight through.
inline bool cyc_board_nametable_windows_ok() {
  const CycCart& c = g_cyc_cart;
  return c.chr != nullptr && (!c.chr_is_ram || c.chr_size % 1024 == 0);
}

// The PPU's read strobe changes: rd true when it starts (nothing happens),
// false when it ends (a pending MMC2/MMC4 latch update lands; MMC5 clears its
// fetch flag).
inline void cyc_board_mmc2_latch(bool rd) {
  const u16 m = g_cyc_cart.mapper;
  if (m == 5) {
    // Every strobe of MMC5's in-step dots comes here: no call for it.
    if (!rd) g_cyc_cart.mmc5_fetch_seen = 0;
  } else if (m == 9 || m == 10) {
    cyc_board_mmc2_latch_chip(rd);
  }
}

// MMC2/MMC4 in a catch-up: how many of the next `max` dots (at least 1) a
// steady run may take without a pattern fetch that could trip a latch (the
// steady runs tell the board nothing); 0: run dot by dot. With *fetching
// set the run makes pattern fetches and ends on one, and
// cyc_board_mmc2_steady_end must follow it.
u32 cyc_board_mmc2_steady_dots(u32 max, bool* fetching);
// After such a run: the latch sees its last fetch (pending until the read
// strobe ends on the next dot), as running dot by dot would have left it.
void cyc_board_mmc2_steady_end();

// The board has a sound chip of its own.
inline bool cyc_board_has_expaudio() {
  switch (g_cyc_cart.mapper) {
    case 5: case 19: case 20: case 24: case 26: case 69: case 85:
      return true;
    default:
      return false;
  }
}

// The board's expansion sound level, once per CPU cycle; 0 without a chip.
// (A chip that runs with the APU is stepped and sampled by the APU's mix.)
inline double cyc_board_expaudio_sample() {
  return cyc_board_has_expaudio() ? cyc_board_expaudio_sample_chip() : 0.0;
}

// CIRAM page (0, 0x400, 0x800 or 0xC00) of nametable address `address`: the
// board's own A10 where it has one, else four-screen, else `mirroring`.
inline u16 cyc_cart_nametable_page(u16 address) {
  if (cyc_board_has_nametable_a10()) return cyc_board_nametable_a10(address);
  if (g_cyc_cart.info.four_screen) return address & 0xC00;
  switch (g_cyc_cart.mirroring) {
    case 0: return (address >> 1) & 0x400;
    case 1: return address & 0x400;
    case 3: return 0x400;
    default: return 0;
  }
}

// The per-cycle tick as the bus calls it.
inline void cyc_board_cycle_if_ticking() {
  if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
}
