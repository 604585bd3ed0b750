// State text and memory dump.
//
// Sections:
//   hex blocks        cyc_state_dump_hex
//   cartridge lines   cyc_state_dump_cart (board blocks, then the shared block)
//   state text        cyc_state_dump_hw
//   memory dump       cyc_state_dump_memory
#include "core/cyc_dump.h"

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_hash.h"
#include "core/cyc_ppu.h"
#include "core/fds/cyc_fds.h"

// ---- hex blocks -----------------------------------------------------------

void cyc_state_dump_hex(FILE* f, const char* label, const u8* bytes, size_t length, u8 mask) {
    // Prints rows of 32 bytes, each headed by the label and the row's offset. A length of 40 gives
    // row 0000 with 32 bytes and row 0020 with 8; a length of 0 prints nothing. Offsets past FFFF
    // just widen the four-digit column.
    for (size_t off = 0; off < length; off += 32) {
        std::fprintf(f, "%s %04X:", label, (unsigned)off);
        size_t end = off + 32 < length ? off + 32 : length;
        // The mask changes only the printed value; the caller's buffer is left as it is.
        for (size_t i = off; i < end; i++) std::fprintf(f, " %02X", bytes[i] & mask);
        std::fputc('\n', f);
    }
}

// ---- cartridge lines ------------------------------------------------------

static bool has_vrc_irq_lines(u32 m) {
    // Chooses by mapper number who gets the wide CHR and 16-bit IRQ lines. Mapper 69 is absent
    // because dump_fme7 prints its own counter, while 24, 26 and 85 get these lines as well as
    // their sound block.
    switch (m) {
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67: case 73:
    case 85: case 153: case 157: case 159: return true;
    default: return false;
    }
}

static void dump_fds(FILE* f, const CycCart& c) {
    // The side, the profile and the write count live in globals outside CycCart, so they are
    // fetched apart from the drive record.
    const int side = g_fds_current_side, profile = (int)g_fds_options.profile;
    const unsigned disk_writes = g_fds_disk_writes;
    const CycFdsDrive& d = c.fds_drive;
    // One call with 25 conversions: the arguments must stay in the order of the labels, so a new
    // field goes into the format and the argument list at the same place.
    std::fprintf(f,
                 "fds.side %d\nfds.profile %d\nfds.irq_reload %04X\nfds.irq_counter %04X\nfds.irq_enabled %u\n"
                 "fds.irq_repeat %u\nfds.disk_regs %u\nfds.sound_regs %u\nfds.write_data %02X\nfds.ctrl %02X\n"
                 "fds.ext_out %02X\nfds.timer_irq %u\nfds.disk_irq %u\nfds.transfer %u\nfds.read_data %02X\n"
                 "fds.bad_crc %u\nfds.end_of_head %u\nfds.gap_ended %u\nfds.scanning %u\nfds.prev_crc_control %u\n"
                 "fds.at_end %u\nfds.crc %04X\nfds.delay %u\nfds.position %u\nfds.disk_writes %u\n",
                 side, profile, d.irq_reload, d.irq_counter, d.irq_enabled, d.irq_repeat, d.disk_regs, d.sound_regs,
                 d.write_data, d.ctrl, d.ext_out, d.timer_irq, d.disk_irq, d.transfer, d.read_data, d.bad_crc,
                 d.end_of_head, d.gap_ended, d.scanning, d.prev_crc_control, d.at_end, d.crc, d.delay, d.position,
                 disk_writes);
    const CycFdsAudio& a = c.fds_audio;
    std::fprintf(f, "fds.vol speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u\n", a.vol_speed, a.vol_gain,
                 a.vol_off, a.vol_inc, a.vol_freq, a.vol_timer);
    std::fprintf(f, "fds.mod speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u counter=%d disabled=%u pos=%u acc=%04X out=%d\n",
                 a.mod_speed, a.mod_gain, a.mod_off, a.mod_inc, a.mod_freq, a.mod_timer, a.mod_counter,
                 a.mod_disabled, a.mod_pos, a.mod_acc, a.mod_out);
    std::fprintf(f, "fds.sound master_speed=%02X env_disabled=%u halt=%u master_vol=%u wave_write=%u pos=%u acc=%04X out=%u\n",
                 a.master_speed, a.env_disabled, a.halt, a.master_vol, a.wave_write, a.wave_pos, a.wave_acc, a.out);
    std::fputs("fds.wave", f);
    for (u8 b : a.wave) std::fprintf(f, " %02X", b);
    // Entries are printed with no separator, so the label carries the trailing space that the wave
    // loop above supplies per byte. The digits can be told apart only while an entry is below 10.
    std::fputs("\nfds.mod_table ", f);
    for (u8 b : a.mod_table) std::fprintf(f, "%u", b);
    std::fputc('\n', f);
}

static void dump_fme7(FILE* f, const CycCart& c) {
    const CycFme7& r = c.fme7;
    // One register array feeds three groups of lines: 8 to 11 are the PRG values, 12 is the
    // mirroring, and 0 to 7 follow in the loop below as CHR.
    std::fprintf(f, "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
                    "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
                 r.command, r.regs[8], r.regs[9], r.regs[10], r.regs[11], r.regs[12], r.irq_control, r.irq_counter);
    for (unsigned i = 0; i < 8; i++) std::fprintf(f, "cart.fme7.chr[%u] %02X\n", i, r.regs[i]);
    const CycSunsoft5b& s = c.s5b;
    std::fprintf(f, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n", s.select,
                 s.env_level, s.env_attack, s.env_hold, s.env_counter, s.noise_shift);
    for (unsigned i = 0; i < 16; i++) std::fprintf(f, "cart.5b.reg%X %02X\n", i, s.regs[i]);
}

static void dump_vrc7(FILE* f, const CycCart& c) {
    const CycVrc7& r = c.vrc7;
    // The cast makes the 64-bit value match %llu whichever integer type u64 is on the platform.
    std::fprintf(f, "cart.vrc7.address %02X\ncart.vrc7.phase %llu\ncart.vrc7.output %d\n", r.addr,
                 (unsigned long long)r.clock_acc, r.last_sample);
    for (unsigned i = 0; i < 64; i++) std::fprintf(f, "cart.vrc7.reg%02X %02X\n", i, r.regs[i]);
}

static void dump_vrc6(FILE* f, const CycCart& c) {
    const CycVrc6Sound& s = c.vrc6;
    std::fprintf(f, "cart.vrc6.control %u\ncart.vrc6.accumulator %u\n", s.freq_ctrl, s.saw_acc);
    // The pulse and saw channels keep their registers and steps in differently named members.
    // These two tables line them up so one loop can print them, with channel 2 the saw; s.timer
    // must follow the same order.
    const u8* regs[3] = {s.pulse1, s.pulse2, s.saw};
    const u8 steps[3] = {s.pulse_step[0], s.pulse_step[1], s.saw_step};
    for (unsigned ch = 0; ch < 3; ch++)
        std::fprintf(f, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", ch, regs[ch][0], regs[ch][1], regs[ch][2],
                     s.timer[ch], steps[ch]);
}

void cyc_state_dump_cart(FILE* f) {
    const CycCart& c = g_cyc_cart;
    const u32 m = c.mapper;
    // The mapper tests are independent, not an else chain, because a board can need several
    // blocks: mapper 85 prints the VRC7 block and then the IRQ lines.
    if (m == 20) dump_fds(f, c);
    if (m == 69) dump_fme7(f, c);
    if (m == 85) dump_vrc7(f, c);
    if (m == 24 || m == 26) dump_vrc6(f, c);
    if (has_vrc_irq_lines(m)) {
        for (unsigned i = 0; i < 8; i++) std::fprintf(f, "cart.vrc_chr[%u] %03X\n", i, c.wide_regs[i]);
        std::fprintf(f, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                     c.irq_reload16, c.irq_counter16, c.irq_prescaler, c.irq_control);
    }
    // The labels differ from the members here: pattern_pending shows chr_latch_pending, and
    // pattern_addr shows last_ppu_addr.
    if (m == 9 || m == 10)
        std::fprintf(f, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", c.chr_latch_pending, c.last_ppu_addr);

    // From here on the lines are printed for any mapper, so dumps of different boards share this
    // tail whether or not the board uses the registers.
    for (int i = 0; i < 8; i++) std::fprintf(f, "cart.prg_off[%d] %06X\n", i, c.prg_slots[i]);
    for (int i = 0; i < 8; i++) std::fprintf(f, "cart.chr_off[%d] %06X\n", i, c.chr_slots[i]);
    std::fprintf(f, "cart.mirroring %02X\ncart.wram_readable %02X\ncart.wram_writable %02X\n", c.mirroring,
                 c.ram_readable, c.ram_writable);
    // chr0 and chr1 are the output names of aux_b and aux_c; look for those members when tracing a
    // difference in these lines.
    std::fprintf(f, "cart.shift %02X\ncart.shift_count %02X\ncart.ctrl %02X\ncart.chr0 %02X\ncart.chr1 %02X\ncart.prg %02X\n",
                 c.shift, c.shift_count, c.control, c.aux_b, c.aux_c, c.prg_reg);
    std::fprintf(f, "cart.bank_select %02X\n", c.bank_select);
    for (int i = 0; i < 8; i++) std::fprintf(f, "cart.reg[%d] %02X\n", i, c.bank_regs[i]);
    // irq_out shows irq_pending, the cartridge's own flag, not the CPU's member of the same name.
    std::fprintf(f,
                 "cart.mirror_reg %02X\ncart.ram_protect %02X\ncart.irq_latch %02X\ncart.irq_counter %02X\n"
                 "cart.irq_reload %02X\ncart.irq_enable %02X\ncart.irq_out %02X\ncart.a12 %02X\ncart.latch %02X\n",
                 c.mirror_reg, c.ram_protect, c.irq_latch, c.irq_counter, c.irq_reload, c.irq_enabled, c.irq_pending,
                 c.a12_level, c.latch);
}

// ---- state text -----------------------------------------------------------

static void dump_fields(FILE* f, const char* prefix, const void* record, const CycStateField* fields, u32 count) {
    // The table's offsets are applied to the raw record, so the table must describe exactly the
    // type passed in. Bytes appear in memory order: on a little-endian host a u16 of 0x1234 prints
    // as 3412.
    const u8* base = static_cast<const u8*>(record);
    for (u32 r = 0; r < count; r++) {
        std::fprintf(f, "%s%s", prefix, fields[r].name);
        const u8* b = base + fields[r].offset;
        // A space comes only before each group of 32 bytes, the first included, so a 40-byte field
        // prints as 64 digits, a space and 16 digits.
        for (u64 i = 0; i < fields[r].size; i++) std::fprintf(f, "%s%02X", i % 32 == 0 ? " " : "", b[i]);
        std::fputc('\n', f);
    }
}

void cyc_state_dump_hw(FILE* f) {
    const CycHw& hw = g_cyc_hw;
    std::fprintf(f,
                 "hw.tick %02X\nhw.align %02X\nhw.cycles %llu\nhw.cpu_addr %04X\nhw.cpu_reading %02X\nhw.data_bus %02X\n"
                 "hw.internal_bus %02X\nhw.data_driven %02X\nhw.irq_line %02X\n",
                 hw.tick, hw.align, (unsigned long long)hw.cycles, hw.cpu_addr, hw.cpu_reading, hw.data_bus,
                 hw.internal_bus, hw.data_driven, hw.irq_line);
    // These lines appear only for PAL, so other dumps go straight from the hw lines to the
    // cartridge lines.
    if (g_cyc_region.pal) std::fprintf(f, "region.pal 1\nregion.phase %u\n", g_cyc_region.phase);
    cyc_state_dump_cart(f);
    std::fprintf(f, "extra.scanlines %u\nextra.line %u\nextra.active %u\n", g_cyc_extra.scanlines, g_cyc_extra.line,
                 g_cyc_extra.active);
    // The PPU and APU are printed from their field tables; a member without a table entry does not
    // show up here.
    dump_fields(f, "ppu.", &g_cyc_ppu, g_cyc_ppu_fields, CYC_PPU_FIELD_COUNT);
    dump_fields(f, "apu.", &g_cyc_apu, g_cyc_apu_fields, CYC_APU_FIELD_COUNT);
}

// ---- memory dump ----------------------------------------------------------

void cyc_state_dump_memory(FILE* f, u64 cycles, const u8* ram, const u8* ciram, size_t ciram_length, const u8* oam,
                           const u8* palette, const u8* chr_ram, size_t chr_ram_length, const u8* prg_ram,
                           size_t prg_ram_length) {
    // The cycle count and the memories come from the caller, but the picture below is read from
    // the global g_cyc_picture, so both should belong to the same moment.
    std::fprintf(f, "cycles %llu\n", (unsigned long long)cycles);
    // RAM, OAM and palette have fixed lengths (2048, 256 and 32), so the caller's buffers must
    // hold at least that many bytes.
    cyc_state_dump_hex(f, "ram", ram, 2048, 0xFF);
    cyc_state_dump_hex(f, "ciram", ciram, ciram_length, 0xFF);
    cyc_state_dump_hex(f, "oam", oam, 256, 0xFF);
    // Palette entries are six bits wide, so the mask drops the upper two: a stored FF prints as
    // 3F.
    cyc_state_dump_hex(f, "palette", palette, 32, 0x3F);
    if (chr_ram && chr_ram_length) cyc_state_dump_hex(f, "chr_ram", chr_ram, chr_ram_length, 0xFF);
    // A null pointer skips the block; a zero length needs no test, since the hex loop then prints
    // no row.
    if (prg_ram) cyc_state_dump_hex(f, "wram", prg_ram, prg_ram_length, 0xFF);
    for (u32 y = 0; y < CYC_PIC_H; y++) {
        std::fprintf(f, "frame %3u:", y);
        const u16* row = g_cyc_picture + y * CYC_PIC_W;
        for (u32 x = 0; x < CYC_PIC_W; x++) std::fprintf(f, " %03X", row[x]);
        std::fputc('\n', f);
    }
}
