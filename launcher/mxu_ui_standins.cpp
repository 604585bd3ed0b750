// Stand-in bodies of the launcher modules
// that the window side calls before they exist. Each says what is
// missing (grep "stand-in:").
#include "launcher/mxu_ui_standins.h"

#include <imgui.h>

#include <cstdio>

#include "launcher/mxu_verify.h"
#include "launcher/net/mxu_net.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

void mxu_net_page_lobbies(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the lobby browser (its no-service path)
}

void mxu_mods_page(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->mods_service) return;  // stand-in: the mods page (its no-service path)
}

void mxu_net_page_mode(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the netplay mode page (its no-service path)
}

void mxu_net_page_sign_in(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the sign-in page (its no-service path)
}

void mxu_net_automatch_toggle(MxuLauncherState* state) {
  if (!state->net_service) return;  // stand-in: automatch (its no-service path)
}

void mxu_net_open_host_dialog(MxuLauncherState* state) {
  if (!state->net_service) return;  // stand-in: the Host Lobby dialog (its no-service path)
}

void mxu_net_dialog_player_name(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Player Name dialog
  (void)theme;
}

void mxu_net_dialog_host_lobby(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Host Lobby dialog
  (void)theme;
}

void mxu_net_dialog_join_lobby(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Join Lobby dialog
  (void)theme;
}

void mxu_net_dialog_join_direct(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Join Direct dialog
  (void)theme;
}

void mxu_net_dialog_automatch(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Automatch and Match found dialogs
  (void)theme;
}

void mxu_net_dialog_report(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the Report Message dialog
  (void)theme;
}
