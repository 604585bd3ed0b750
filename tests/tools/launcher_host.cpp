// A stand-in host for the launcher's window tests: fills a descriptor from
// switches, runs mxu_run_window and prints what it returned.
//
//   launcher_host [--console NAME] [--id ID] [--title T] [--rom PATH]
//                 [--sha256 HEX] [--credits TEXT] [--resume] [--config PATH]
//                 [--arcade] [--live] [--fullscreen N] [--slot RUNS]
//                 [--setup] [--start-setup] [--needs-bios] [--bios PATH]
//                 [--bios-status usable|build] [--toolchain present|missing|update]
//                 [--fake-disc] [--job KIND:SECONDS:ok|fail[:TEXT[:OUT]]]
//                 [--disc DEFAULT_PATH]... [--setup-after-job] [--generate-from-game]
//                 [--defaults] [--ask switch|notready|fmv|restore] [--noun N]
//                 [--players N] [--ports N] [--save PATH] [--memcards]
//                 [--cart PATH] [--video-full] [--virtual-pads N | --pads N] [--fds-bios]
//
// --arcade gives a fake arcade hook; --live a test picture as the live frame
// and a counting raw-event sink; --slot runs the launcher RUNS times on one
// host-owned window, drawing with an SDL renderer on it between the runs.
// The setup switches enable the setup feature with fake answers: a BIOS
// status, a toolchain state, a disc check that accepts every file, fake jobs
// (KIND disc, rebuild, toolchain, bios or fmv; each sleeps SECONDS in steps
// of progress TEXT "step i/n", then succeeds writing OUT or fails), default
// disc paths, defaults with a rewind depth of 75, and a confirmation
// request raised as the launcher starts.
// --memcards puts two cards in the slots (the first inserted) with a fake
// memory-card reader; --cart a Game Boy cartridge in player 1's Transfer Pak
// with a fake cartridge reader (and offers paks). --video-full offers every
// video option, the graphics presets (a fake apply and detect) and shaders.
// --virtual-pads (or --pads) attaches N (1..8) SDL virtual game controllers, each with a
// GUID of its own, and puts players 1..N on gamepads.
// --fds-bios names the game's BIOS as a disk-system game does, with a status
// that accepts any chosen file and needs one.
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
#include "launcher/mxu_state.h"
#include "tests/launcher/support/virtual_pad.h"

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

// ---- Setup fakes ----

struct FakeJob {
  bool on = false;
  double seconds = 0;
  bool ok = true;
  std::string text, out;
};
FakeJob s_jobs[5];  // disc, rebuild, toolchain, bios, fmv
std::string s_bios_status, s_toolchain = "present", s_ask, s_bios;
MxuLauncherState* s_state = nullptr;

int32_t run_fake(const FakeJob& j, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn progress,
                 MxuJob* job) {
  const int steps = 20;
  for (int i = 1; i <= steps; i++) {
    SDL_Delay((uint32_t)(j.seconds * 1000 / steps));
    char text[256];
    snprintf(text, sizeof text, "%s step %d/%d", j.text.empty() ? "Working" : j.text.c_str(), i, steps);
    if (progress) progress(job, (float)i / steps, text);
  }
  if (out) snprintf(out, (size_t)out_size, "%s", j.ok ? j.out.c_str() : "");
  snprintf(msg, (size_t)msg_size, "%s", j.ok ? "Fake job finished." : "Fake job failed: the fake says no.");
  return j.ok ? 1 : 0;
}
int32_t fake_disc(const char*, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn p,
                  MxuJob* job) {
  return run_fake(s_jobs[0], out, out_size, msg, msg_size, p, job);
}
int32_t fake_rebuild(const char*, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn p,
                     MxuJob* job) {
  return run_fake(s_jobs[1], out, out_size, msg, msg_size, p, job);
}
int32_t fake_toolchain(int32_t, const char*, char* msg, int32_t msg_size, MxuJobProgressFn p, MxuJob* job) {
  return run_fake(s_jobs[2], nullptr, 0, msg, msg_size, p, job);
}
int32_t fake_bios(const char*, char* msg, int32_t msg_size, MxuJobProgressFn p, MxuJob* job) {
  return run_fake(s_jobs[3], nullptr, 0, msg, msg_size, p, job);
}
int32_t fake_fmv(const char*, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn p,
                 MxuJob* job) {
  return run_fake(s_jobs[4], out, out_size, msg, msg_size, p, job);
}

int32_t fake_bios_status(void*, const char* bios, const char*, MxuBiosInfo* info) {
  memset(info, 0, sizeof *info);
  info->usable = 1;
  info->retail = bios && bios[0];
  info->needs_build = s_bios_status == "build" && bios && bios[0];
  snprintf(info->text, sizeof info->text, "%s",
           info->needs_build ? "Retail BIOS: not compiled into this build yet." : bios && bios[0] ? "Retail BIOS OK." : "");
  return 1;
}

// The disk-system game's answer: a chosen file serves, none is missing.
int32_t fake_fds_bios_status(void*, const char* bios, const char*, MxuBiosInfo* info) {
  memset(info, 0, sizeof *info);
  info->usable = info->retail = bios && bios[0];
  snprintf(info->text, sizeof info->text, "%s", info->usable ? "FDS BIOS: the chosen file serves." : "");
  return 1;
}

bool fake_disc_info(const char*, MxuDiscInfo* info) {
  snprintf(info->serial, sizeof info->serial, "SLUS-00000");
  info->known = 1;
  info->status = 1;
  info->tracks = 2;
  info->tracks_ok = 1;
  return true;
}

// Called at the model start (also later by the BIOS action): keeps the state
// and raises the asked confirmation once.
bool fake_toolchain_present(MxuLauncherState* st) {
  if (!s_state) {
    s_state = st;
    if (s_ask == "switch") {
      st->ask_switch_bios = 1;
      snprintf(st->bios_switch_path, sizeof st->bios_switch_path, "%s", s_bios.empty() ? "/bios/SCPH1001.BIN" : s_bios.c_str());
      snprintf(st->bios_status, sizeof st->bios_status, "Retail BIOS: not compiled into this build yet.");
    } else if (s_ask == "notready") {
      st->ask_bios_not_ready = 1;
    } else if (s_ask == "fmv") {
      st->ask_fmv_optimize = 1;
    } else if (s_ask == "restore") {
      st->ask_restore_defaults = 1;
    }
  }
  return s_toolchain != "missing";
}

bool fake_toolchain_version(char* installed, int32_t isize, char* latest, int32_t lsize) {
  snprintf(installed, (size_t)isize, "cmake-clang-v1.2");
  snprintf(latest, (size_t)lsize, "%s", s_toolchain == "update" ? "cmake-clang-v1.3" : "cmake-clang-v1.2");
  return s_toolchain == "update";
}

bool parse_job(const std::string& arg) {
  static const char* const kinds[] = {"disc", "rebuild", "toolchain", "bios", "fmv"};
  std::vector<std::string> part;
  size_t at = 0;
  for (int i = 0; i < 4; i++) {
    size_t c = arg.find(':', at);
    if (c == std::string::npos) break;
    part.push_back(arg.substr(at, c - at));
    at = c + 1;
  }
  part.push_back(arg.substr(at));
  if (part.size() < 3) return false;
  for (int k = 0; k < 5; k++)
    if (part[0] == kinds[k]) {
      FakeJob& j = s_jobs[k];
      j.on = true;
      j.seconds = atof(part[1].c_str());
      j.ok = part[2] == "ok";
      if (part.size() > 3) j.text = part[3];
      if (part.size() > 4) j.out = part[4];
      return true;
    }
  return false;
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

// ---- Video options ----

void fake_quality_apply(int32_t preset, MxuLauncherSettings* s) {
  s->antialiasing = preset >= 3 ? 4 : 0;
  s->supersampling = preset;
}
int32_t fake_quality_detect() { return 3; }

void offer_every_video_option(MxuLauncherDesc* d) {
  static const char* const layouts[] = {"Single screen", "Side by side"};
  d->opt_window_size = d->opt_renderer = d->opt_internal_resolution = d->opt_antialiasing = 1;
  d->opt_texture_filtering = d->opt_screen_model = d->opt_frame_interpolation = d->opt_skip_fmv = 1;
  d->opt_integer_scaling = d->opt_hd_textures = d->opt_perspective_textures = d->opt_rewind = 1;
  d->opt_vsync = d->opt_shader = d->opt_fmv_filtering = d->opt_frame_blending = d->opt_run_ahead = 1;
  d->opt_affine_smoothing = d->opt_scanlines = d->opt_dynamic_res = 1;
  d->aspect_mask = 0x6;
  d->video_choices = layouts;
  d->video_choice_count = 2;
  d->quality_offered = 0xF;
  d->quality_detected = 3;
  d->quality_detect_text = "4 cores, a fast GPU";
  d->quality_apply_fn = fake_quality_apply;
  d->quality_detect_fn = fake_quality_detect;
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

// N virtual game controllers named "Vorn Virtual Pad 1".., told apart by
// their product ids. False with a line on stderr.
bool attach_virtual_pads(int n) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    fprintf(stderr, "cannot start SDL's controllers: %s\n", SDL_GetError());
    return false;
  }
  static char names[8][32];
  for (int k = 0; k < n; k++) {
    snprintf(names[k], sizeof names[k], "Vorn Virtual Pad %d", k + 1);
    if (mxutest::attach_virtual_pad(names[k], (uint16_t)(0x7600 + k)) < 0) {
      fprintf(stderr, "cannot attach a virtual pad: %s\n", SDL_GetError());
      return false;
    }
  }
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
  int virtual_pads = 0;
  static MxuLauncherSettings defaults;
  static std::vector<MxuDiscRow> discs;
  static std::vector<std::string> disc_paths;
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
    else if (a == "--setup") desc.setup_enabled = 1;
    else if (a == "--start-setup") desc.start_setup = 1;
    else if (a == "--needs-bios") desc.needs_bios = 1;
    else if (a == "--fds-bios") {
      static const char* const patterns[] = {"disksys.rom", "*.rom", "*.bin"};
      desc.needs_bios = 1;
      desc.bios_name = "FDS BIOS";
      desc.bios_patterns = patterns;
      desc.bios_pattern_count = 3;
      desc.bios_filter_text = "Famicom Disk System BIOS";
      desc.bios_status_fn = fake_fds_bios_status;
    }
    else if (a == "--bios" && v) s_bios = argv[++i];
    else if (a == "--bios-status" && v) s_bios_status = argv[++i];
    else if (a == "--toolchain" && v) {
      s_toolchain = argv[++i];
      desc.toolchain_enabled = 1;
    } else if (a == "--fake-disc") desc.disc_info_fn = fake_disc_info;
    else if (a == "--job" && v) {
      if (!parse_job(argv[++i])) {
        fprintf(stderr, "bad --job\n");
        return 2;
      }
    } else if (a == "--disc" && v) disc_paths.push_back(argv[++i]);
    else if (a == "--setup-after-job") desc.setup_after_job = 1;
    else if (a == "--generate-from-game") desc.generate_from_game = 1;
    else if (a == "--defaults") {
      defaults = MxuLauncherSettings{};
      defaults.rewind_depth = 75;
      defaults.rewind_interval = 4;
      desc.default_settings = &defaults;
    } else if (a == "--ask" && v) s_ask = argv[++i];
    else if (a == "--noun" && v) desc.media_noun = argv[++i];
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
    } else if ((a == "--virtual-pads" || a == "--pads") && v) {
      virtual_pads = atoi(argv[++i]);
      if (virtual_pads < 1 || virtual_pads > 8) {
        fprintf(stderr, "bad --virtual-pads\n");
        return 2;
      }
    }
    else if (a == "--video-full") offer_every_video_option(&desc);
    else {
      fprintf(stderr, "unknown switch %s\n", a.c_str());
      return 2;
    }
  }
  // The model start asks for the toolchain only with the build-tools page on.
  if (!s_ask.empty()) desc.toolchain_enabled = 1;
  if (desc.setup_enabled) {
    desc.toolchain_present_fn = fake_toolchain_present;
    desc.toolchain_version_fn = fake_toolchain_version;
  }
  if (!s_bios_status.empty()) desc.bios_status_fn = fake_bios_status;
  if (!s_bios.empty()) snprintf(settings.bios_path, sizeof settings.bios_path, "%s", s_bios.c_str());
  if (s_jobs[0].on) desc.disc_prepare_progress_fn = fake_disc;
  if (s_jobs[1].on) {
    desc.rebuild_fn = fake_rebuild;
    desc.build_after_disc = 1;
  }
  if (s_jobs[2].on) desc.toolchain_fn = fake_toolchain;
  if (s_jobs[3].on) desc.bios_prepare_fn = fake_bios;
  if (s_jobs[4].on) desc.fmv_optimize_fn = fake_fmv;
  for (size_t d = 0; d < disc_paths.size(); d++) discs.push_back(MxuDiscRow{(int32_t)d + 1, nullptr, disc_paths[d].c_str()});
  if (!discs.empty()) {
    desc.discs = discs.data();
    desc.disc_count = (int32_t)discs.size();
  }
  if (virtual_pads > 0) {
    if (!attach_virtual_pads(virtual_pads)) return 3;
    for (int t = 0; t < virtual_pads; t++) settings.input_source[t] = 2;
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
