// Bodies of the model calls until the model's modules land.
#include "launcher/mxu_model_pending.h"

#include <cstdio>
#include <cstring>

void mxu_model_init(MxuLauncherState* state, const MxuLauncherSettings* settings, const MxuLauncherDesc* desc,
                    const char* game_path) {
  // stand-in: the model start
  memset(state, 0, sizeof *state);
  if (settings) state->settings = *settings;
  state->title = desc && desc->title ? desc->title : "Unknown Game";
  state->arcade_hook = desc ? desc->arcade_hook : nullptr;
  state->live_frame_fn = desc ? desc->live_frame_fn : nullptr;
  state->raw_event_fn = desc ? desc->raw_event_fn : nullptr;
  state->opt_resume = desc ? desc->opt_resume : 0;
  snprintf(state->game_path, sizeof state->game_path, "%s", game_path ? game_path : "");
}

void mxu_model_remember_rom(MxuLauncherState* state) {
  (void)state;  // stand-in: remembered paths
}

int32_t mxu_model_port_count(const MxuLauncherState* state) {
  (void)state;
  return 0;  // stand-in: player ports
}

void mxu_input_capture_step(MxuLauncherState* state) {
  (void)state;  // stand-in: the capture sequence
}

int32_t mxu_verify_report(const MxuLauncherState* state, char out[2048]) {
  // stand-in: the verification report
  return snprintf(out, 2048, "%s", state->verdict_text[0] ? state->verdict_text : "No game file selected.");
}
