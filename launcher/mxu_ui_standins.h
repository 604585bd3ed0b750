// Names of launcher modules that come later (the pages, netplay and mods
// pages and dialogs, the setup wizard and confirmations, bindings, seats,
// the moderation list), called by
// the entry and the run loop. Their bodies in mxu_ui_standins.cpp are
// stand-ins until those modules exist.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"
#include "launcher/mxu_confirm.h"
#include "launcher/mxu_setup.h"

union SDL_Event;
struct MxuLauncherState;
struct MxuLauncherDesc;
struct MxuLauncherSettings;
struct MxuTheme;
struct ArcadeMenuState;

// Netplay and mods pages and the netplay actions (they
// return at once without a service).
void mxu_net_page_lobbies(MxuLauncherState* state, const MxuTheme* theme);
void mxu_mods_page(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_page_mode(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_page_sign_in(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_automatch_toggle(MxuLauncherState* state);
void mxu_net_open_host_dialog(MxuLauncherState* state);

// The netplay dialogs that mxu_net_dialogs (mxu_net.h) draws in order; each
// opens by itself from its request byte.
void mxu_net_dialog_player_name(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_host_lobby(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_join_lobby(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_join_direct(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_automatch(MxuLauncherState* state, const MxuTheme* theme);
void mxu_net_dialog_report(MxuLauncherState* state, const MxuTheme* theme);

// The mods commit worker and the PLAY commit.
#include "launcher/mods/mxu_mods_commit.h"
