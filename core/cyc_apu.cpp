// APU channels, frame counter, DMC and its DMA, controller ports, and the
// audio output stage.
#include "core/cyc_apu.h"

#include <cstring>

CycApu g_cyc_apu;
CycAudioOut g_cyc_audio_out;
int g_cyc_audio_filter_setting = 0;
i16 g_cyc_audio_ring[CYC_AUDIO_RING_SIZE];
u32 g_cyc_audio_ring_write = 0;
u32 g_cyc_audio_ring_read = 0;

void cyc_apu_power_on() {
    // stand-in: full power-on values and first step are not written yet
    std::memset(&g_cyc_apu, 0, sizeof g_cyc_apu);
    g_cyc_apu.put = 1;
    g_cyc_apu.reset_delay = -1;
}

void cyc_apu_step() {
    // stand-in: channel and frame-counter step not written yet
    g_cyc_apu.put ^= 1;
}

void cyc_apu_write_reg(u16 addr, u8 value) {
    // stand-in: register effects not written yet
    if (addr >= 0x4000 && addr <= 0x400F) g_cyc_apu.reg[addr & 15] = value;
}

void cyc_apu_dmc_fetch() {
    // stand-in: sample fetch through the bus not written yet
    g_cyc_apu.dmc_dma = 0;
    g_cyc_apu.oam_dma_aligned = 0;
    g_cyc_apu.dmc_dma_cooldown = 2;
}

void cyc_apu_set_output(u8 enabled, int rate) {
    // stand-in: output stage not written yet
    (void)enabled;
    (void)rate;
    g_cyc_audio_out.enabled = 0;
}

void cyc_apu_tick_channels() {
    // stand-in: channel timers and mix not written yet
}

void cyc_apu_channel_levels(u8 out[5]) {
    // stand-in: channel levels not written yet
    std::memset(out, 0, 5);
}

void cyc_apu_push_sample(double x) {
    // stand-in: filters not written yet
    (void)x;
}
