// State hashes and the PPU / APU field tables.
//
// Sections:
//   field tables      g_cyc_ppu_fields, g_cyc_apu_fields (checked against the records)
//   memory hash       cyc_state_hash_blocks, cyc_state_hash_memory
//   cartridge hash    cyc_state_hash_cart
//   hardware hash     cyc_state_hash_hw
#include "core/cyc_hash.h"

#include "core/cart/cyc_cart.h"
#include "core/cart/cyc_expaudio.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"
#include "core/fds/cyc_fds.h"

// ---- field tables ---------------------------------------------------------

// Offsets are a save-state format: each row is checked against the record.
#define CYC_PPU_ROW(f, off, size) \
    static_assert(offsetof(CycPpu, f) == (off) && sizeof(CycPpu::f) == (size), "ppu field " #f)
// Computes 64-bit hashes of the machine state and defines the tables that describe the PPU and APU
// records as named byte ranges. cyc_state_hash_memory gathers the live memory blocks, hashes them
// through cyc_state_hash_blocks and adds cartridge memory. cyc_state_hash_hw covers the bus,
// optional devices, the cartridge through cyc_state_hash_cart, and then both tables. Related
// values are usually collected in a polynomial that one mix step folds into the running hash. The
// order of these steps is part of the result, so moving one changes the hashes.
CYC_PPU_ROW(scanline, 0, 2);
CYC_PPU_ROW(dot, 2, 2);
CYC_PPU_ROW(odd_frame, 4, 1);
CYC_PPU_ROW(skipped_dot, 5, 1);
CYC_PPU_ROW(nmi_enable, 6, 1);
CYC_PPU_ROW(inc32, 7, 1);
CYC_PPU_ROW(sprite16, 8, 1);
CYC_PPU_ROW(sprite_table, 9, 1);
CYC_PPU_ROW(bg_table, 10, 1);
CYC_PPU_ROW(greyscale, 11, 1);
CYC_PPU_ROW(emphasis, 12, 1);
CYC_PPU_ROW(show_bg8, 13, 1);
CYC_PPU_ROW(show_spr8, 14, 1);
CYC_PPU_ROW(show_bg, 15, 1);
CYC_PPU_ROW(show_spr, 16, 1);
CYC_PPU_ROW(eval_bg, 17, 1);
CYC_PPU_ROW(eval_spr, 18, 1);
CYC_PPU_ROW(instant_bg, 19, 1);
CYC_PPU_ROW(instant_spr, 20, 1);
CYC_PPU_ROW(render_count, 21, 1);
CYC_PPU_ROW(w2001_value, 22, 1);
CYC_PPU_ROW(w2001_delay, 23, 1);
CYC_PPU_ROW(w2001_emph_delay, 24, 1);
CYC_PPU_ROW(w2001_oam_delay, 25, 1);
CYC_PPU_ROW(w2001_was_rendering, 26, 1);
CYC_PPU_ROW(w2005_value, 27, 1);
CYC_PPU_ROW(w2005_delay, 28, 1);
CYC_PPU_ROW(w2006_delay, 29, 1);
CYC_PPU_ROW(copy_v, 30, 1);
// Offset 31 is a gap before this two-byte field. Gaps have no row, so their contents do not reach
// the hash; offset 219, before sprite_row, is another.
CYC_PPU_ROW(w2006_value, 32, 2);
CYC_PPU_ROW(w2006_old_v, 34, 2);
CYC_PPU_ROW(v, 36, 2);
CYC_PPU_ROW(t, 38, 2);
CYC_PPU_ROW(fine_x, 40, 1);
CYC_PPU_ROW(addr_latch, 41, 1);
CYC_PPU_ROW(vblank, 42, 1);
CYC_PPU_ROW(s0hit, 43, 1);
CYC_PPU_ROW(s0hit_late, 44, 1);
CYC_PPU_ROW(s0hit_pending1, 45, 1);
CYC_PPU_ROW(s0hit_pending2, 46, 1);
CYC_PPU_ROW(can_s0hit, 47, 1);
CYC_PPU_ROW(overflow, 48, 1);
CYC_PPU_ROW(overflow_late, 49, 1);
CYC_PPU_ROW(vset, 50, 1);
CYC_PPU_ROW(vset_latch1, 51, 1);
CYC_PPU_ROW(vset_latch2, 52, 1);
CYC_PPU_ROW(vblank_pending, 53, 1);
CYC_PPU_ROW(read2002, 54, 1);
CYC_PPU_ROW(io_bus, 55, 1);
CYC_PPU_ROW(io_decay_clock, 56, 8);
// A 64-byte block handled as one row, covering offsets 64 to 127; read_buffer does not follow
// until 136 because vbus, the fields and the latches are placed by the record, not by this list.
CYC_PPU_ROW(io_decay_deadline, 64, 64);
CYC_PPU_ROW(read_buffer, 136, 1);
CYC_PPU_ROW(oam_addr, 137, 1);
CYC_PPU_ROW(vbus, 138, 2);
CYC_PPU_ROW(octal_latch, 140, 1);
CYC_PPU_ROW(ale, 141, 1);
CYC_PPU_ROW(rd, 142, 1);
CYC_PPU_ROW(wr, 143, 1);
CYC_PPU_ROW(rd_sr, 144, 1);
CYC_PPU_ROW(wr_sr, 145, 1);
CYC_PPU_ROW(rl, 146, 5);
CYC_PPU_ROW(wl, 151, 5);
CYC_PPU_ROW(pd_rb, 156, 1);
CYC_PPU_ROW(rd_ale, 157, 1);
CYC_PPU_ROW(wr_ale, 158, 1);
CYC_PPU_ROW(db_par, 159, 1);
CYC_PPU_ROW(tstep_latch, 160, 1);
CYC_PPU_ROW(blnk_latch, 161, 1);
CYC_PPU_ROW(pal_enable, 162, 1);
CYC_PPU_ROW(write_data, 163, 1);
CYC_PPU_ROW(par_chr, 164, 2);
CYC_PPU_ROW(fetch_data, 166, 1);
CYC_PPU_ROW(commit, 167, 1);
CYC_PPU_ROW(lo_plane, 168, 1);
CYC_PPU_ROW(hi_plane, 169, 1);
CYC_PPU_ROW(attribute, 170, 1);
CYC_PPU_ROW(attr_latch, 171, 1);
CYC_PPU_ROW(bg_lo, 172, 2);
CYC_PPU_ROW(bg_hi, 174, 2);
CYC_PPU_ROW(attr_lo, 176, 2);
CYC_PPU_ROW(attr_hi, 178, 2);
CYC_PPU_ROW(oam2, 180, 32);
CYC_PPU_ROW(oam2_addr, 212, 1);
CYC_PPU_ROW(oam2_full, 213, 1);
CYC_PPU_ROW(oam2_reset, 214, 1);
CYC_PPU_ROW(eval_tick, 215, 1);
CYC_PPU_ROW(eval_wrapped, 216, 1);
CYC_PPU_ROW(eval_nine, 217, 1);
CYC_PPU_ROW(eval_odd_corrupt, 218, 1);
CYC_PPU_ROW(sprite_row, 220, 2);
CYC_PPU_ROW(oam_buffer_in, 222, 1);
CYC_PPU_ROW(oam_buffer, 223, 1);
CYC_PPU_ROW(oam_latch, 224, 1);
CYC_PPU_ROW(spr_lo, 225, 8);
CYC_PPU_ROW(spr_hi, 233, 8);
CYC_PPU_ROW(spr_attr, 241, 8);
CYC_PPU_ROW(spr_x, 249, 8);
CYC_PPU_ROW(load_tile, 257, 1);
CYC_PPU_ROW(load_attr, 258, 1);
CYC_PPU_ROW(next_has_s0, 259, 1);
CYC_PPU_ROW(cur_has_s0, 260, 1);
CYC_PPU_ROW(oamc_disabled, 261, 1);
CYC_PPU_ROW(oamc_disabled_now, 262, 1);
CYC_PPU_ROW(oamc_pending, 263, 1);
CYC_PPU_ROW(oamc_index, 264, 1);
CYC_PPU_ROW(oamc_reenabled, 265, 1);
CYC_PPU_ROW(palc_disabled, 266, 1);
CYC_PPU_ROW(palc_v_left, 267, 1);
CYC_PPU_ROW(color, 268, 4);
#undef CYC_PPU_ROW

#define CYC_APU_ROW(f, off, size) \
    static_assert(offsetof(CycApu, f) == (off) && sizeof(CycApu::f) == (size), "apu field " #f)
// The same check for the APU record, whose rows run from offset 0 to the end of buttons at 94,
// with a gap at 55 before dmc_sample_addr.
CYC_APU_ROW(put, 0, 1);
CYC_APU_ROW(five_step, 1, 1);
CYC_APU_ROW(irq_inhibit, 2, 1);
CYC_APU_ROW(reset_delay, 3, 1);
CYC_APU_ROW(counter, 4, 2);
CYC_APU_ROW(quarter, 6, 1);
CYC_APU_ROW(half, 7, 1);
CYC_APU_ROW(frame_irq, 8, 1);
CYC_APU_ROW(frame_irq_clear, 9, 1);
CYC_APU_ROW(frame_irq_out, 10, 1);
CYC_APU_ROW(len, 11, 20);
CYC_APU_ROW(reg, 31, 16);
CYC_APU_ROW(dmc_irq_enable, 47, 1);
CYC_APU_ROW(dmc_loop, 48, 1);
CYC_APU_ROW(dmc_irq, 49, 1);
CYC_APU_ROW(dmc_rate, 50, 2);
CYC_APU_ROW(dmc_timer, 52, 2);
CYC_APU_ROW(dmc_level, 54, 1);
CYC_APU_ROW(dmc_sample_addr, 56, 2);
CYC_APU_ROW(dmc_sample_len, 58, 2);
CYC_APU_ROW(dmc_bytes, 60, 2);
CYC_APU_ROW(dmc_addr, 62, 2);
CYC_APU_ROW(dmc_buffer, 64, 1);
CYC_APU_ROW(dmc_bits, 65, 1);
CYC_APU_ROW(dmc_silent, 66, 1);
CYC_APU_ROW(dmc_have_buffer, 67, 1);
CYC_APU_ROW(dmc_shifter, 68, 1);
CYC_APU_ROW(dmc_out_silent, 69, 1);
CYC_APU_ROW(dmc_playing, 70, 1);
CYC_APU_ROW(dmc_enable, 71, 1);
CYC_APU_ROW(dmc_enable_delay, 72, 1);
CYC_APU_ROW(dmc_start_delay, 73, 1);
CYC_APU_ROW(dmc_dma_cooldown, 74, 1);
CYC_APU_ROW(implicit_abort, 75, 1);
CYC_APU_ROW(implicit_abort_armed, 76, 1);
CYC_APU_ROW(dmc_dma, 77, 1);
CYC_APU_ROW(dmc_dma_halt, 78, 1);
CYC_APU_ROW(oam_dma, 79, 1);
CYC_APU_ROW(oam_dma_first, 80, 1);
CYC_APU_ROW(oam_dma_halt, 81, 1);
CYC_APU_ROW(oam_dma_aligned, 82, 1);
CYC_APU_ROW(oam_dma_page, 83, 1);
CYC_APU_ROW(oam_dma_index, 84, 1);
CYC_APU_ROW(oam_dma_value, 85, 1);
CYC_APU_ROW(strobe, 86, 1);
CYC_APU_ROW(strobed, 87, 1);
CYC_APU_ROW(shift, 88, 2);
CYC_APU_ROW(shift_delay, 90, 2);
CYC_APU_ROW(buttons, 92, 2);
#undef CYC_APU_ROW

// The asserts above check their own numbers, not these rows, so a moved or resized field has to be
// changed in both places. Too many rows fail to compile, but a missing one leaves a zeroed entry
// with a null name at the end. Row order matters as well, because poly_fields hashes in table
// order.
const CycStateField g_cyc_ppu_fields[CYC_PPU_FIELD_COUNT] = {
    {"scanline", 0, 2},
    {"dot", 2, 2},
    {"odd_frame", 4, 1},
    {"skipped_dot", 5, 1},
    {"nmi_enable", 6, 1},
    {"inc32", 7, 1},
    {"sprite16", 8, 1},
    {"sprite_table", 9, 1},
    {"bg_table", 10, 1},
    {"greyscale", 11, 1},
    {"emphasis", 12, 1},
    {"show_bg8", 13, 1},
    {"show_spr8", 14, 1},
    {"show_bg", 15, 1},
    {"show_spr", 16, 1},
    {"eval_bg", 17, 1},
    {"eval_spr", 18, 1},
    {"instant_bg", 19, 1},
    {"instant_spr", 20, 1},
    {"render_count", 21, 1},
    {"w2001_value", 22, 1},
    {"w2001_delay", 23, 1},
    {"w2001_emph_delay", 24, 1},
    {"w2001_oam_delay", 25, 1},
    {"w2001_was_rendering", 26, 1},
    {"w2005_value", 27, 1},
    {"w2005_delay", 28, 1},
    {"w2006_delay", 29, 1},
    {"copy_v", 30, 1},
    {"w2006_value", 32, 2},
    {"w2006_old_v", 34, 2},
    {"v", 36, 2},
    {"t", 38, 2},
    {"fine_x", 40, 1},
    {"addr_latch", 41, 1},
    {"vblank", 42, 1},
    {"s0hit", 43, 1},
    {"s0hit_late", 44, 1},
    {"s0hit_pending1", 45, 1},
    {"s0hit_pending2", 46, 1},
    {"can_s0hit", 47, 1},
    {"overflow", 48, 1},
    {"overflow_late", 49, 1},
    {"vset", 50, 1},
    {"vset_latch1", 51, 1},
    {"vset_latch2", 52, 1},
    {"vblank_pending", 53, 1},
    {"read2002", 54, 1},
    {"io_bus", 55, 1},
    {"io_decay_clock", 56, 8},
    {"io_decay_deadline", 64, 64},
    {"read_buffer", 136, 1},
    {"oam_addr", 137, 1},
    {"vbus", 138, 2},
    {"octal_latch", 140, 1},
    {"ale", 141, 1},
    {"rd", 142, 1},
    {"wr", 143, 1},
    {"rd_sr", 144, 1},
    {"wr_sr", 145, 1},
    {"rl", 146, 5},
    {"wl", 151, 5},
    {"pd_rb", 156, 1},
    {"rd_ale", 157, 1},
    {"wr_ale", 158, 1},
    {"db_par", 159, 1},
    {"tstep_latch", 160, 1},
    {"blnk_latch", 161, 1},
    {"pal_enable", 162, 1},
    {"write_data", 163, 1},
    {"par_chr", 164, 2},
    {"fetch_data", 166, 1},
    {"commit", 167, 1},
    {"lo_plane", 168, 1},
    {"hi_plane", 169, 1},
    {"attribute", 170, 1},
    {"attr_latch", 171, 1},
    {"bg_lo", 172, 2},
    {"bg_hi", 174, 2},
    {"attr_lo", 176, 2},
    {"attr_hi", 178, 2},
    {"oam2", 180, 32},
    {"oam2_addr", 212, 1},
    {"oam2_full", 213, 1},
    {"oam2_reset", 214, 1},
    {"eval_tick", 215, 1},
    {"eval_wrapped", 216, 1},
    {"eval_nine", 217, 1},
    {"eval_odd_corrupt", 218, 1},
    {"sprite_row", 220, 2},
    {"oam_buffer_in", 222, 1},
    {"oam_buffer", 223, 1},
    {"oam_latch", 224, 1},
    {"spr_lo", 225, 8},
    {"spr_hi", 233, 8},
    {"spr_attr", 241, 8},
    {"spr_x", 249, 8},
    {"load_tile", 257, 1},
    {"load_attr", 258, 1},
    {"next_has_s0", 259, 1},
    {"cur_has_s0", 260, 1},
    {"oamc_disabled", 261, 1},
    {"oamc_disabled_now", 262, 1},
    {"oamc_pending", 263, 1},
    {"oamc_index", 264, 1},
    {"oamc_reenabled", 265, 1},
    {"palc_disabled", 266, 1},
    {"palc_v_left", 267, 1},
    {"color", 268, 4},
};

// Follows the same rules as the PPU table: keep the numbers equal to the asserts, the row count
// equal to CYC_APU_FIELD_COUNT, and the order unchanged if hashes are to stay comparable.
const CycStateField g_cyc_apu_fields[CYC_APU_FIELD_COUNT] = {
    {"put", 0, 1},
    {"five_step", 1, 1},
    {"irq_inhibit", 2, 1},
    {"reset_delay", 3, 1},
    {"counter", 4, 2},
    {"quarter", 6, 1},
    {"half", 7, 1},
    {"frame_irq", 8, 1},
    {"frame_irq_clear", 9, 1},
    {"frame_irq_out", 10, 1},
    {"len", 11, 20},
    {"reg", 31, 16},
    {"dmc_irq_enable", 47, 1},
    {"dmc_loop", 48, 1},
    {"dmc_irq", 49, 1},
    {"dmc_rate", 50, 2},
    {"dmc_timer", 52, 2},
    {"dmc_level", 54, 1},
    {"dmc_sample_addr", 56, 2},
    {"dmc_sample_len", 58, 2},
    {"dmc_bytes", 60, 2},
    {"dmc_addr", 62, 2},
    {"dmc_buffer", 64, 1},
    {"dmc_bits", 65, 1},
    {"dmc_silent", 66, 1},
    {"dmc_have_buffer", 67, 1},
    {"dmc_shifter", 68, 1},
    {"dmc_out_silent", 69, 1},
    {"dmc_playing", 70, 1},
    {"dmc_enable", 71, 1},
    {"dmc_enable_delay", 72, 1},
    {"dmc_start_delay", 73, 1},
    {"dmc_dma_cooldown", 74, 1},
    {"implicit_abort", 75, 1},
    {"implicit_abort_armed", 76, 1},
    {"dmc_dma", 77, 1},
    {"dmc_dma_halt", 78, 1},
    {"oam_dma", 79, 1},
    {"oam_dma_first", 80, 1},
    {"oam_dma_halt", 81, 1},
    {"oam_dma_aligned", 82, 1},
    {"oam_dma_page", 83, 1},
    {"oam_dma_index", 84, 1},
    {"oam_dma_value", 85, 1},
    {"strobe", 86, 1},
    {"strobed", 87, 1},
    {"shift", 88, 2},
    {"shift_delay", 90, 2},
    {"buttons", 92, 2},
};

// Polynomial over the bytes of every field of a table, row after row.
static u64 poly_fields(const void* record, const CycStateField* fields, u32 count) {
    // Fields are read as raw bytes at their table offsets, so multi-byte values enter in the
    // host's byte order. The polynomial carries on from row to row: for the PPU, bytes 0-1 of
    // scanline, then bytes 2-3 of dot, and so on.
    const u8* base = static_cast<const u8*>(record);
    u64 p = 0;
    for (u32 i = 0; i < count; i++) p = cyc_state_poly_bytes(p, base + fields[i].offset, fields[i].size);
    return p;
}

// ---- memory hash ----------------------------------------------------------

u64 cyc_state_hash_blocks(u64 cycles, const u8* ram, const u8* ciram, size_t ciram_length, const u8* oam,
                          const u8* palette, const u8* chr_ram, size_t chr_ram_length, const u8* prg_ram,
                          size_t prg_ram_length) {
    // The cycle count is the starting value, so equal memory at different times gives different
    // input to the hash.
    u64 h = cycles;
    // Each memory block starts a new polynomial at 0 and is closed by its own mix, which keeps the
    // blocks apart.
    h = cyc_state_mix(h, cyc_state_poly_bytes(0, ram, 2048));
    h = cyc_state_mix(h, cyc_state_poly_bytes(0, ciram, ciram_length));
    u64 p = cyc_state_poly_bytes(0, oam, 256);
    // The palette continues the OAM polynomial instead of starting its own. Palette entries are
    // six bits wide, so the upper two bits are dropped: 0xFF and 0x3F count as the same colour.
    for (int i = 0; i < 32; i++) p = cyc_state_poly(p, palette[i] & 0x3F);
    h = cyc_state_mix(h, p);
    // CHR RAM is left out when the pointer is null or the length is 0. PRG RAM below depends on
    // its pointer alone, so a non-null block of length 0 still takes a mix step.
    if (chr_ram && chr_ram_length) h = cyc_state_mix(h, cyc_state_poly_bytes(0, chr_ram, chr_ram_length));
    if (prg_ram) h = cyc_state_mix(h, cyc_state_poly_bytes(0, prg_ram, prg_ram_length));
    p = 0;
    // The picture is hashed pixel by pixel through its values, not as raw bytes, so the width of
    // the element type does not matter.
    for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) p = cyc_state_poly(p, g_cyc_picture[i]);
    return cyc_state_mix(h, p);
}

u64 cyc_state_hash_memory() {
    const CycCart& c = g_cyc_cart;
    // CHR RAM lies inside the chr block at chr_ram_offset. A null pointer here makes
    // cyc_state_hash_blocks skip it.
    const u8* chr_ram = c.chr_ram_size && c.chr ? c.chr + c.chr_ram_offset : nullptr;
    // Four-screen cartridges use 4096 bytes of name table memory, others 2048, so the extra half
    // is hashed just where it is in use.
    u64 h = cyc_state_hash_blocks(g_cyc_hw.cycles, g_cyc_hw.ram, g_cyc_ppu.ciram, c.info.four_screen ? 4096 : 2048,
                                  g_cyc_ppu.oam, g_cyc_ppu.palette, chr_ram, c.chr_ram_size,
                                  c.ram_present ? c.ram : nullptr, c.prg_ram_size);
    for (const CycEeprom& e : c.eeprom) {
        // The declared size is capped at the data array, so the loop cannot run past it. An EEPROM
        // of size 0 adds nothing. These bytes take one mix step apiece instead of sharing a
        // polynomial.
        u32 n = e.size < sizeof e.data ? e.size : (u32)sizeof e.data;
        for (u32 i = 0; i < n; i++) h = cyc_state_mix(h, e.data[i]);
    }
    // Boards with memory inside the mapper chip add it here: 1024 bytes for mapper 5 and 128 for
    // mapper 19, both from internal_ram.
    if (c.mapper == 5) {
        for (u32 i = 0; i < 1024; i++) h = cyc_state_mix(h, c.internal_ram[i]);
    } else if (c.mapper == 19) {
        for (u32 i = 0; i < 128; i++) h = cyc_state_mix(h, c.internal_ram[i]);
    } else if (c.mapper == 20) {
        const i64 side = g_fds_current_side;
        // The side goes into the top byte, shifted up by one: side -1 gives 0 and side 0 gives 1
        // there. XOR combines it with the change hash, so one mix step covers both.
        h = cyc_state_mix(h, ((u64)(side + 1) << 56) ^ g_fds_change_hash);
    }
    return h;
}

// ---- cartridge hash -------------------------------------------------------

static bool is_vrc_irq_board(u32 m) {
    // Selects the boards whose 16-bit interrupt registers and wide_regs are hashed. The list is
    // wider than the name, with 16 and 153 in it for example. A board that uses those registers
    // but is absent here would have them left out of its hash.
    switch (m) {
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67: case 73:
    case 80: case 82: case 85: case 153: case 157: case 159: case 207: case 552: return true;
    default: return false;
    }
}

// Hashes the whole object as raw bytes, including any padding, unlike poly_fields, which follows
// table rows. T should therefore be plain data: a pointer member would bring an address into the
// hash.
template <class T>
static u64 poly_record(u64 p, const T& record) {
    return cyc_state_poly_bytes(p, reinterpret_cast<const u8*>(&record), sizeof record);
}

u64 cyc_state_hash_cart(u64 h) {
    const CycCart& c = g_cyc_cart;
    const u32 m = c.mapper;
    // The values of the shared block, as the state text lists them.
    u64 p = 0;
    // From here on one polynomial collects the whole cartridge; the incoming h is not used until
    // the mix at the end. Adding or moving a value changes the hash of every board.
    for (u32 w : c.prg_slots) p = cyc_state_poly(p, w);
    for (u32 w : c.chr_slots) p = cyc_state_poly(p, w);
    p = cyc_state_poly(p, c.mirroring);
    p = cyc_state_poly(p, c.ram_readable);
    p = cyc_state_poly(p, c.ram_writable);
    p = cyc_state_poly(p, c.shift);
    p = cyc_state_poly(p, c.shift_count);
    p = cyc_state_poly(p, c.control);
    p = cyc_state_poly(p, c.aux_b);
    p = cyc_state_poly(p, c.aux_c);
    p = cyc_state_poly(p, c.prg_reg);
    p = cyc_state_poly(p, c.bank_select);
    for (u8 r : c.bank_regs) p = cyc_state_poly(p, r);
    p = cyc_state_poly(p, c.mirror_reg);
    p = cyc_state_poly(p, c.ram_protect);
    p = cyc_state_poly(p, c.irq_latch);
    p = cyc_state_poly(p, c.irq_counter);
    p = cyc_state_poly(p, c.irq_reload);
    p = cyc_state_poly(p, c.irq_enabled);
    p = cyc_state_poly(p, c.irq_pending);
    p = cyc_state_poly(p, c.a12_level);
    p = cyc_state_poly(p, c.latch);

    // On these boards CHR banking also depends on the addresses the PPU fetches, so the pending
    // latch and the last address are state too. Other boards skip them and keep their hash
    // independent of these fields.
    if (m == 9 || m == 10 || m == 96) {
        p = cyc_state_poly(p, c.chr_latch_pending);
        p = cyc_state_poly(p, c.last_ppu_addr);
    }
    if (is_vrc_irq_board(m)) {
        p = cyc_state_poly(p, c.irq_reload16);
        p = cyc_state_poly(p, c.irq_counter16);
        // The cast keeps the low 16 bits, so a negative prescaler is not sign-extended to 64 bits:
        // -3 enters as 65533.
        p = cyc_state_poly(p, (u16)c.irq_prescaler);
        p = cyc_state_poly(p, c.irq_control);
        for (u16 w : c.wide_regs) p = cyc_state_poly(p, w);
    }
    // Comes on top of the interrupt registers above, since 24 and 26 are in that list as well.
    if (m == 24 || m == 26) p = poly_record(p, c.vrc6);
    switch (m) {
    case 5: {
        const u8* base = reinterpret_cast<const u8*>(&c);
        // Takes the bytes from mmc5_prg through mmc5_pcm as one range; the + 1 includes mmc5_pcm
        // itself. With offsets 100 and 150 it would cover 51 bytes. A field added between the two
        // is hashed without further work, while one placed outside the range is not.
        p = cyc_state_poly_bytes(p, base + offsetof(CycCart, mmc5_prg),
                                 offsetof(CycCart, mmc5_pcm) + 1 - offsetof(CycCart, mmc5_prg));
        break;
    }
    case 19: case 210:
        p = poly_record(p, c.namco);
        // Mappers 19 and 210 share the namco record, but the expansion audio state is added for 19
        // alone.
        if (m == 19) p = cyc_board_expaudio_hash(p);
        break;
    case 64: case 158: p = poly_record(p, c.rambo); break;
    case 18: p = poly_record(p, c.ss88006); break;
    case 69:
        p = poly_record(p, c.fme7);
        p = poly_record(p, c.s5b);
        p = cyc_board_expaudio_hash(p);
        break;
    case 16: case 153: case 157: case 159:
        // Takes both complete EEPROM records, not just the data bytes that cyc_state_hash_memory
        // reads, so their other members count here too. These four boards have also passed through
        // the interrupt block above.
        p = poly_record(p, c.eeprom[0]);
        p = poly_record(p, c.eeprom[1]);
        if (m == 157) p = poly_record(p, c.barcode);
        break;
    case 20:
        p = poly_record(p, c.fds_drive);
        p = poly_record(p, c.fds_audio);
        // Widening through i64 keeps the sign, so side -1 enters as a value with all 64 bits set.
        // The profile and the g_fds_hle counters follow, so two runs with equal drive state still
        // differ if those do.
        p = cyc_state_poly(p, (u64)(i64)g_fds_current_side);
        p = cyc_state_poly(p, g_fds_options.profile);
        p = cyc_state_poly(p, g_fds_hle.id_checks);
        p = cyc_state_poly(p, g_fds_hle.spans);
        p = cyc_state_poly(p, g_fds_hle.swaps_other);
        p = cyc_state_poly(p, g_fds_hle.swaps_same);
        break;
    case 85:
        p = poly_record(p, c.vrc7);
        p = cyc_board_expaudio_hash(p);  // with the synthesizer's operators
        break;
    // Boards without a case are described by the shared block and the conditional blocks above.
    default: break;
    }
    return cyc_state_mix(h, p);
}

// ---- hardware hash --------------------------------------------------------

u64 cyc_state_hash_hw() {
    const CycHw& hw = g_cyc_hw;
    // Packs the position within the frame into the start value. Tick 5, align 2, scanline 10 and
    // dot 100 give 0x000002050064000A.
    u64 h = ((u64)(hw.tick | (u32)hw.align << 8) << 32) | (u64)(g_cyc_ppu.scanline | (u32)g_cyc_ppu.dot << 16);
    u64 p = 0;
    p = cyc_state_poly(p, hw.cpu_addr);
    p = cyc_state_poly(p, hw.cpu_reading);
    p = cyc_state_poly(p, hw.data_bus);
    p = cyc_state_poly(p, hw.internal_bus);
    p = cyc_state_poly(p, hw.data_driven);
    p = cyc_state_poly(p, hw.irq_line);
    h = cyc_state_mix(h, p);
    // Optional parts are mixed in just when they are in use, so a machine without extra lines
    // hashes as if the feature did not exist. The same holds for the zapper and PAL steps below.
    if (g_cyc_extra.scanlines || g_cyc_extra.active)
        h = cyc_state_mix(h, g_cyc_extra.scanlines | (u64)g_cyc_extra.line << 16 | (u64)g_cyc_extra.active << 32);
    const CycZapper& z = g_cyc_zapper;
    if (z.attached) {
        h = cyc_state_mix(h, z.dot_count);
        h = cyc_state_mix(h, z.light_until);
        // Packs x from bit 0, y from 16, attached from 32 and trigger from 40. The casts to u16
        // stop a negative coordinate from spreading into the fields above it: x=-1 becomes 0xFFFF.
        h = cyc_state_mix(h, (u64)z.trigger << 40 | (u64)z.attached << 32 | (u64)(u16)z.y << 16 | (u16)z.x);
    }
    // The low 1 marks PAL, so phase 0 still mixes in a non-zero value; phase 3 gives 0x301.
    if (g_cyc_region.pal) h = cyc_state_mix(h, (u64)g_cyc_region.phase << 8 | 1);
    h = cyc_state_hash_cart(h);
    // The table has no rows for ciram, oam or palette; those are covered by cyc_state_hash_memory.
    // Comparing complete machine states therefore takes both hashes.
    h = cyc_state_mix(h, poly_fields(&g_cyc_ppu, g_cyc_ppu_fields, CYC_PPU_FIELD_COUNT));
    h = cyc_state_mix(h, poly_fields(&g_cyc_apu, g_cyc_apu_fields, CYC_APU_FIELD_COUNT));
    return h;
}
