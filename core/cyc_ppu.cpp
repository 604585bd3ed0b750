// PPU timing, registers, open bus and the dot paths.
#include "core/cyc_ppu.h"

#include <cstring>

CycPpu g_cyc_ppu;
u8 g_cyc_ppu_path;
u8 g_cyc_ppu_io_idle;
u8 g_cyc_ppu_no_fast;

u16 g_cyc_picture[CYC_PIC_W * CYC_PIC_H];
u8 g_cyc_line_info[CYC_PIC_H * 6];
u8 g_cyc_pixel_info[CYC_PIC_W * CYC_PIC_H];
u32 g_cyc_palette_rgba[512];

CycOamWriteHook g_cyc_oam_write_hook;
void* g_cyc_oam_write_user;
u8 g_cyc_ppu_spr_capture;
u8 g_cyc_ppu_bg_capture;
u8 g_cyc_spr_flags[64];
u8 g_cyc_spr_slot_flags[40];
u8 g_cyc_spr_id_pipe[4];
u8 g_cyc_bg_pipe[4];
u8 g_cyc_spr_id_map[CYC_PIC_W * CYC_PIC_H];
u16 g_cyc_bg_picture[CYC_PIC_W * CYC_PIC_H];
u8 g_cyc_bg_picture_done;

void cyc_ppu_phase1() {}  // stand-in: dot pipeline not written yet
void cyc_ppu_phase2() {}  // stand-in: dot pipeline not written yet
bool cyc_ppu_can_skip() { return false; }  // stand-in: dot pipeline not written yet
void cyc_ppu_dot_fast() {}  // stand-in: dot pipeline not written yet
void cyc_ppu_dot_full() {}  // stand-in: dot pipeline not written yet
void cyc_ppu_dot_full2() {}  // stand-in: dot pipeline not written yet
u8 cyc_ppu_read_reg(u16) { return g_cyc_ppu.io_bus; }  // stand-in: registers not written yet
void cyc_ppu_write_reg(u16, u8 value) { g_cyc_ppu.io_bus = value; }  // stand-in: registers not written yet
void cyc_ppu_io_refresh(u8) {}  // stand-in: decay not written yet
void cyc_ppu_io_next_decay() {}  // stand-in: decay not written yet
u32 cyc_ppu_nametable_addr() { return 0; }  // stand-in: pipeline not written yet
u8 cyc_ppu_bus_read() { return 0; }  // stand-in: pipeline not written yet
void cyc_ppu_bus_write(u8) {}  // stand-in: pipeline not written yet
void cyc_ppu_increment_y() {}  // stand-in: pipeline not written yet
void cyc_ppu_pattern_addr() {}  // stand-in: pipeline not written yet
void cyc_ppu_bg_fetch() {}  // stand-in: pipeline not written yet
void cyc_ppu_oam2_clear(bool) {}  // stand-in: pipeline not written yet
void cyc_ppu_sprite_eval(bool) {}  // stand-in: pipeline not written yet
void cyc_ppu_sprite_fetch() {}  // stand-in: pipeline not written yet
void cyc_ppu_sprite_shift() {}  // stand-in: pipeline not written yet
void cyc_ppu_pixel_mux() {}  // stand-in: pipeline not written yet
void cyc_ppu_pixel() {}  // stand-in: pipeline not written yet
void cyc_ppu_palette_quirk(u32) {}  // stand-in: quirk not written yet
void cyc_ppu_build_palette() {}  // stand-in: colour table not written yet

void cyc_ppu_power_on() {
  memset(&g_cyc_ppu, 0, sizeof g_cyc_ppu);  // stand-in: power-on values not written yet
}
void cyc_ppu_capture_clear() {}  // stand-in: capture not written yet
