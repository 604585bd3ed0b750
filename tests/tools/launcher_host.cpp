// A stand-in host for the launcher's window tests: fills a descriptor from
// switches, runs mxu_run_window and prints what it returned.
//
//   launcher_host [--console NAME] [--id ID] [--title T] [--rom PATH]
//                 [--sha256 HEX] [--credits TEXT] [--resume] [--config PATH]
//                 [--arcade] [--live] [--fullscreen N] [--slot RUNS]
//                 [--players N] [--ports N] [--save PATH] [--memcards]
//                 [--cart PATH]
//
// --arcade gives a fake arcade hook; --live a test picture as the live frame
// and a counting raw-event sink; --slot runs the launcher RUNS times on one
// host-owned window, drawing with an SDL renderer on it between the runs.
// --memcards puts two cards in the slots (the first inserted) with a fake
// memory-card reader; --cart a Game Boy cartridge in player 1's Transfer Pak
// with a fake cartridge reader (and offers paks).
#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_desc.h"
#include "launcher/mxu_entry.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_settings.h"

namespace {

int s_sink_keydowns = 0, s_sink_buttons = 0, s_imgui_enter_frames = 0, s_live_frames = 0, s_idle_frames = 0;
std::vector<uint8_t> s_picture;

int32_t fake_arcade_hook(int32_t mode) {
  printf("arcade_hook mode=%d\n", mode);
  return 0;
}

// Colour bars, blue-green-red-x bytes as the game's preview would give them.
const void* live_frame(int32_t, int32_t, int32_t idle) {
  if (s_picture.empty()) {
    s_picture.resize(256 * 240 * 4);
    static const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 256; x++) {
        uint32_t c = bars[x / 32];
        uint8_t* p = &s_picture[(y * 256 + x) * 4];
        p[0] = c & 0xFF;
        p[1] = c >> 8 & 0xFF;
        p[2] = c >> 16 & 0xFF;
        p[3] = 0;
      }
  }
  s_live_frames++;
  s_idle_frames += idle != 0;
  // ImGui's key state as the frame began: the sink's key must not be in it.
  if (ImGui::GetCurrentContext() && ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN]) s_imgui_enter_frames++;
  return s_picture.data();
}

void raw_sink(uint32_t type, uint32_t word, float scale) {
  printf("sink type=0x%x word=%u scale=%.2f\n", type, word, scale);
  if (type == SDL_KEYDOWN)
    s_sink_keydowns++;
  else
    s_sink_buttons++;
}

// Fake readers: block usage from the card's name, a fixed cartridge record.
bool fake_memcard(const char* path, MxuMemcardInfo* info) {
  const bool first = strstr(path, "1") != nullptr;
  static const int used1[] = {0, 1, 4}, used2[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const int* used = first ? used1 : used2;
  const int n = first ? 3 : 9;
  for (int i = 0; i < n; i++) info->flags[used[i]] = 1;
  info->formatted = 1;
  return true;
}

bool fake_cart(const char* path, const char* save, MxuCartInfo* info) {
  (void)path;
  snprintf(info->title, sizeof info->title, "POCKET ADVENTURE");
  snprintf(info->save_text, sizeof info->save_text, "%s", save ? "Chosen save" : "Save 32 KB");
  snprintf(info->id_text, sizeof info->id_text, "APKE");
  info->color_code = 1;
  return true;
}

bool parse_sha256(const char* hex, uint8_t out[32]) {
  if (strlen(hex) != 64) return false;
  for (int i = 0; i < 32; i++) {
    unsigned v = 0;
    if (sscanf(hex + 2 * i, "%2x", &v) != 1) return false;
    out[i] = (uint8_t)v;
  }
  return true;
}

// The host's own use of the slot window between two launcher runs.
bool draw_with_renderer(SDL_Window* w) {
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  if (!r) {
    fprintf(stderr, "host renderer: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawColor(r, 200, 40, 40, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  SDL_DestroyRenderer(r);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static MxuLauncherDesc desc;
  static MxuLauncherSettings settings;
  memset(&desc, 0, sizeof desc);
  memset(&settings, 0, sizeof settings);
  static uint8_t sha[1][32];
  const char* title = nullptr;
  const char* rom = nullptr;
  int slot_runs = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--console" && v) desc.console_name = argv[++i];
    else if (a == "--id" && v) desc.console_id = argv[++i];
    else if (a == "--title" && v) title = desc.title = argv[++i];
    else if (a == "--rom" && v) rom = argv[++i];
    else if (a == "--sha256" && v) {
      if (!parse_sha256(argv[++i], sha[0])) {
        fprintf(stderr, "bad --sha256\n");
        return 2;
      }
      desc.expected_sha256 = sha;
      desc.expected_sha256_count = 1;
    } else if (a == "--credits" && v) desc.credits_text = argv[++i];
    else if (a == "--resume") desc.opt_resume = 1;
    else if (a == "--config" && v) desc.config_path = argv[++i];
    else if (a == "--arcade") desc.arcade_hook = fake_arcade_hook;
    else if (a == "--live") {
      desc.live_frame_fn = live_frame;
      desc.raw_event_fn = raw_sink;
    } else if (a == "--fullscreen" && v) settings.fullscreen = atoi(argv[++i]);
    else if (a == "--slot" && v) slot_runs = atoi(argv[++i]);
    else if (a == "--players" && v) desc.player_count = atoi(argv[++i]);
    else if (a == "--ports" && v) desc.max_ports = atoi(argv[++i]);
    else if (a == "--save" && v) desc.save_path = argv[++i];
    else if (a == "--memcards") {
      desc.memcard_info_fn = fake_memcard;
      snprintf(settings.memcard_paths[0], sizeof settings.memcard_paths[0], "/cards/card1.mcd");
      snprintf(settings.memcard_paths[1], sizeof settings.memcard_paths[1], "/cards/card2.mcd");
      settings.memcard_enabled[0] = 1;
      settings.memcard_enabled[1] = -1;  // taken out: drawn dimmed
    } else if (a == "--cart" && v) {
      desc.cart_info_fn = fake_cart;
      desc.opt_pak = 1;
      snprintf(settings.pak_cart_paths[0], sizeof settings.pak_cart_paths[0], "%s", argv[++i]);
    }
    else {
      fprintf(stderr, "unknown switch %s\n", a.c_str());
      return 2;
    }
  }
  g_mxu_settings_exchange = &settings;

  SDL_Window* slot = nullptr;
  if (slot_runs > 0) desc.window_slot = &slot;
  const int runs = slot_runs > 0 ? slot_runs : 1;
  int result = 2;
  for (int run = 0; run < runs; run++) {
    SDL_Window* before = slot;
    result = mxu_run_window(title, nullptr, &desc, nullptr, rom);
    printf("action=%d result=%d launch=[%s]\n", g_mxu_last_action, result, g_mxu_launch_path);
    if (slot_runs > 0) {
      const bool same = before == nullptr || before == slot;
      printf("slot run=%d window=%s same=%d id=%u\n", run, slot ? "open" : "none", same ? 1 : 0,
             slot ? SDL_GetWindowID(slot) : 0);
      if (slot && !draw_with_renderer(slot)) return 3;
    }
  }
  if (desc.live_frame_fn)
    printf("sink_keydowns=%d sink_buttons=%d imgui_enter_frames=%d live_frames=%d idle_frames=%d\n", s_sink_keydowns,
           s_sink_buttons, s_imgui_enter_frames, s_live_frames, s_idle_frames);
  printf("fullscreen_setting=%d\n", settings.fullscreen);
  fflush(stdout);
  if (slot) SDL_DestroyWindow(slot);
  if (SDL_WasInit(0)) SDL_Quit();
  return result;
}
