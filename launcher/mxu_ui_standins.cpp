// Stand-in bodies of the launcher modules (and the game layer's arcade menu)
// that the window side calls before they exist. Each says what is
// missing (grep "stand-in:").
#include "launcher/mxu_ui_standins.h"

#include <imgui.h>

#include <cstdio>

#include "game/arcade_draw.h"
#include "launcher/mxu_verify.h"
#include "launcher/net/mxu_net.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

namespace {
// One muted line naming a page that is not built yet.
void not_built(const MxuTheme* theme, const char* what) {
  const MxuColor& m = theme->muted;
  ImGui::TextColored(ImVec4(m.r, m.g, m.b, m.a), "%s", what);
}
}  // namespace

void assist_tools_page(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  not_built(theme, "Assist tools: not built yet.");  // stand-in: the assist tools page
}

void mxu_net_page_lobbies(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the lobby browser (its no-service path)
}

void mxu_mods_page(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->mods_service) return;  // stand-in: the mods page (its no-service path)
}

void mxu_net_page_room(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the lobby room (its no-service path)
}

void mxu_net_page_mode(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the netplay mode page (its no-service path)
}

void mxu_net_page_sign_in(MxuLauncherState* state, const MxuTheme* theme) {
  (void)theme;
  if (!state->net_service) return;  // stand-in: the sign-in page (its no-service path)
}

void mxu_net_room_footer(MxuLauncherState* state, const MxuTheme* theme, float row_y, float button_h, float width) {
  (void)theme;
  (void)row_y;
  (void)button_h;
  (void)width;
  if (!state->net_service) return;  // stand-in: the room footer (its no-service path)
}

void mxu_net_automatch_toggle(MxuLauncherState* state) {
  if (!state->net_service) return;  // stand-in: automatch (its no-service path)
}

void mxu_net_open_host_dialog(MxuLauncherState* state) {
  if (!state->net_service) return;  // stand-in: the Host Lobby dialog (its no-service path)
}

void mxu_setup_wizard(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the setup wizard (draws nothing)
}

void mxu_confirm_setup_dialogs(MxuLauncherState* state, const MxuTheme* theme) {
  // stand-in: the "Switch BIOS?", "BIOS not ready to Play" and "Optimize FMV Playback?" confirmations
  (void)state;
  (void)theme;
}

void mxu_net_dialogs(MxuLauncherState* state, const MxuTheme* theme) {
  // stand-in: Player Name, Host, Join, Join Direct, Automatch, Match found, moderation list and Report Message
  // (their no-service path); Network Settings is the real one
  mxu_net_dialog_network_settings(state, theme);
  if (!state->net_service) return;
}

void mxu_confirm_request_restore(MxuLauncherState* state) {
  (void)state;  // stand-in: the "Restore default settings?" confirmation (not asked)
}

void mxu_confirm_restore_dialog(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the "Restore default settings?" confirmation
}

void mxu_net_moderation_load(const char* folder) {
  (void)folder;  // stand-in: the moderation list
}

// ---- the game layer's arcade menu ------------------------------------------------

void arcade_menu_screen(MxuLauncherState* state, ArcadeMenuState* menu) {
  // stand-in: the arcade menu screens (one line saying they are not built)
  (void)state;
  (void)menu;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::Begin("##arcade_screen", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted("The arcade menu is not built yet.");
  ImGui::End();
}
