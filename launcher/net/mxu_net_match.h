// The Lobby Settings dialog's two panels (ROOM: how others reach the room;
// MATCH SETTINGS: connection type, input delay and prediction, multitap)
// and the host's start of a match with its automatic delay and prediction.
// UI thread only; every slot is tested before its call.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherState;
struct MxuNetService;
struct MxuTheme;

// Input delay D from the highest peer latency (ms; negatives count as 0):
// with rollback a step table 4..10, without it ceil-ish (rtt + 32) / 33 + 3
// in 3..20 (4 when that quotient is 0). Computed in 64 bits: the latency is
// the service's and may be anything.
int mxu_net_auto_delay(int32_t rtt_ms, bool rollback);
// Prediction P for a delay: 6 below 2, else delay + 4 within 6..16.
int mxu_net_auto_prediction(int32_t delay);

// A LAN room's "<address>:<port>" split at its last ':'; without ':' the
// whole text is the address; an empty port is "7777". Both terminated.
void mxu_net_split_address(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size);

// The ROOM panel.
void mxu_net_room_panel(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service);
// The MATCH SETTINGS panel; a guest re-reads the service every frame and
// cannot edit, the host reads once per opening of the dialog.
void mxu_net_match_settings_panel(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service,
                                  bool is_host);
// The host pressed PLAY: rollback, automatic delay and prediction, the start
// option, start_match; a refusal goes to the status line, a ready launch
// runs at once.
void mxu_net_start_match(MxuLauncherState* state, MxuNetService* service);
