// The model calls the window side makes, until the model's modules land.
#pragma once

#include <cstdint>

#include "launcher/mxu_state.h"

void mxu_model_init(MxuLauncherState* state, const MxuLauncherSettings* settings, const MxuLauncherDesc* desc,
                    const char* game_path);
void mxu_model_remember_rom(MxuLauncherState* state);
int32_t mxu_model_port_count(const MxuLauncherState* state);
void mxu_input_capture_step(MxuLauncherState* state);
int32_t mxu_verify_report(const MxuLauncherState* state, char out[2048]);
