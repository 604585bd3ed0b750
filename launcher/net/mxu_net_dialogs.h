// The modal dialogs around the lobbies: Host Lobby, Join Lobby (password),
// Join Direct, Automatch with its "Match found" popup and Report Message,
// plus the footer's automatch action. The root window draws each every
// frame; a dialog opens while its request byte is set and clears it when it
// closes. Passwords go only to create_lobby and join_lobby; their buffers
// are wiped when their dialog closes. UI thread only.
#pragma once

#include <cstddef>

struct MxuLauncherState;
struct MxuTheme;

void mxu_net_dialog_host_lobby(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_join_lobby(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_join_direct(MxuLauncherState* state, const MxuTheme* theme);
// Also draws "Match found", once per offer.
void mxu_net_dialog_automatch(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_report(MxuLauncherState* state, const MxuTheme* theme);
// The footer's Automatch action: leaves the queue while queued, opens the
// queue dialog when the server has 2 or more, else joins its only queue.
void mxu_net_automatch_toggle(MxuLauncherState* state);

// ---- pure rules -------------------------------------------------------------------------------

// A port text of digits only with a value of 1..65535.
bool mxu_net_port_text_ok(const char* text);
// The number after the endpoint's last ':' when it is 1..65535, else 7777.
int mxu_net_endpoint_port(const char* endpoint);
// "%s:%d" with the part of endpoint before its last ':' (at most 63 bytes;
// the whole text without a ':'; "0.0.0.0" when empty) and port, into out;
// false (out untouched) when it does not fit size - 1 bytes.
bool mxu_net_endpoint_with_port(const char* endpoint, int port, char* out, size_t size);
// Create Lobby's enable rule: a valid port text, an address that is not
// empty, "Unavailable" or "Detecting...", netplay enabled, a ready disc.
bool mxu_net_host_can_create(const MxuLauncherState* state);

// ---- what the buttons do (true: the dialog closes) -------------------------------------------

// Create Lobby pressed: the checks, the port search and create_lobby.
bool mxu_net_create_lobby(MxuLauncherState* state);
// Join pressed in the password dialog, for the row lobby_sel.
bool mxu_net_join_with_password(MxuLauncherState* state);
// Join Direct pressed.
bool mxu_net_join_direct(MxuLauncherState* state);
// Send Report pressed.
bool mxu_net_send_report(MxuLauncherState* state);

// The report reasons in order: code sent, label shown.
struct MxuReportReason {
  const char* code;
  const char* label;
};
extern const MxuReportReason g_mxu_report_reasons[7];
