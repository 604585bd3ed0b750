// The game descriptor and its hooks: game start, music rule and mix.
#include "game/arcade_hooks.h"

#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_color.h"
#include "game/arcade_main.h"
#include "game/arcade_music.h"
#include "game/arcade_smooth.h"
#include "game/shared/arcade_shared.h"

int32_t g_arcade_music_enabled = 0;
int32_t g_arcade_music_volume = 0;
int32_t g_arcade_music_track = 0;
uint64_t g_arcade_music_pos = 0;
uint8_t g_arcade_hooks_on = 0;

// The host's slots return nothing; the hooks keep their results for callers
// of their own. Only the game's own dump gets them: the record, the music
// and the presentation read and write RAM by the game's layout, which on any
// other program would change what it computes.
static void slot_start(void* user) {
  g_arcade_hooks_on = arcade_rom_in_console() ? 1 : 0;
  if (g_arcade_hooks_on) {
    arcade_game_init(user);
  } else {
    arcade_presentation_off();
    g_arcade_music_playing = 0;
  }
}
static void slot_before_frame(void* user) {
  if (g_arcade_hooks_on) arcade_music_poll(user);
}
static void slot_after_frame(void* user) {
  if (g_arcade_hooks_on) arcade_game_frame(user);
}
static int slot_picture_scale(void*) { return arcade_picture_scale(); }

const CycGameDesc g_arcade_game_desc = {
    nullptr,            // user_data
    arcade_frame_hook,  // picture
    0,                  // view_modes
    nullptr,            // get_view_mode
    nullptr,            // set_view_mode
    g_arcade_color_rows,        // menu_rows
    k_arcade_color_row_count,   // menu_row_count
    &g_arcade_color_ops,        // menu_ops
    arcade_color_config_load,   // config_read
    arcade_color_config_save,   // config_write
    slot_start,         // start
    slot_before_frame,  // before_frame
    slot_after_frame,   // after_frame
    nullptr,            // options
    0,                  // option_count
    nullptr,            // set_option
    nullptr,            // add_tcp_commands
    nullptr,            // on_pads
    nullptr,            // on_event
    48000,              // audio_rate
    arcade_audio_mix,   // mix_audio
    nullptr,            // after_state_load
    arcade_music_settings,  // music_settings
    arcade_set_subframe,  // set_subframe
    slot_picture_scale,   // picture_scale
};

// ---- game facts ---------------------------------------------------------------

bool arcade_title_screen() {
  const uint8_t* s = g_cyc_ppu.oam;
  return s[1] == 0xA2 && s[3] == 56 && (s[0] == 127 || s[0] == 143 || s[0] == 159 || s[0] == 175);
}

bool arcade_player_on_screen() {
  const uint8_t* s = g_cyc_ppu.oam;
  return s[0] >= 8 && s[0] <= 238 && s[3] >= 8 && s[1] < 0x80 && (s[2] & 3) == 0;
}

uint32_t arcade_bcd_score(const uint8_t digits[3]) {
  uint32_t v = 0;
  for (int i = 0; i < 3; i++) {
    const uint8_t b = digits[i];
    if (b >= 0xA0 || (b & 0x0F) > 9) return 0;
    v = v * 100 + (b >> 4) * 10 + (b & 0x0F);
  }
  return v;
}

int32_t arcade_track_id() {
  const uint8_t* ram = g_cyc_hw.ram;
  return ram[0x53] ? ram[0x54] * 256 + ram[0x53] : 0;
}

// ---- hooks --------------------------------------------------------------------

int arcade_game_init(void*) {
  arcade_presentation_reset();
  g_arcade_record_best = g_arcade_record_saved = arcade_record_read();
  g_arcade_record_retry = 0;
  g_arcade_music_pos = 0;
  int loaded = arcade_music_load();
  g_arcade_music_track = 0;
  g_arcade_music_playing = 0;
  return loaded;
}

bool arcade_music_active(bool latch) {
  const uint8_t* ram = g_cyc_hw.ram;
  const int32_t track = arcade_track_id();
  if (track != g_arcade_music_track) {
    // A new track always starts the replacement from its beginning.
    g_arcade_music_track = track;
    g_arcade_music_playing = 0;
    g_arcade_music_pos = 0;
  }
  const bool active = ram[0x53] != 0 && g_arcade_gameplay && ram[0x59] != 0 && ram[0xF3] == 0 && ram[0x58] == 0 &&
                      (ram[0x5E] & 0x80) == 0 && ram[0x9A] == 0 && (ram[0xFC] & 0xED) == 0 && !arcade_title_screen();
  if (latch) {
    const bool playing = active && g_arcade_music_enabled != 0 && g_arcade_music_volume > 0 && g_arcade_menu_mode &&
                         g_arcade_rom_path[0] && !g_arcade_music.empty();
    g_arcade_music_playing = playing ? 1 : 0;
    return playing;
  }
  if (!active) g_arcade_music_playing = 0;
  return active;
}

bool arcade_music_poll(void*) { return arcade_music_active(true); }

bool arcade_game_frame(void*) {
  arcade_presentation_frame();
  arcade_record_update();
  return arcade_music_active(false);
}

void arcade_music_settings(void*, int enabled, int volume) {
  g_arcade_music_enabled = enabled;
  g_arcade_music_volume = volume;
}

void arcade_audio_mix(void*, int16_t* samples, uint32_t count) {
  if (!g_arcade_music_playing || !g_arcade_music_enabled) return;
  arcade_music_mix(samples, count, g_arcade_music_volume);
}
