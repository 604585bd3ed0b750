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
#include "launcher/net/mxu_net_dialogs.h"
#include "launcher/net/mxu_net_lobbies.h"

union SDL_Event;
struct MxuLauncherState;
struct MxuLauncherDesc;
struct MxuLauncherSettings;
struct MxuTheme;
struct ArcadeMenuState;

// The pages of later issues, drawn by the root window.
void assist_tools_page(MxuLauncherState* state, const MxuTheme* theme);

// The mods commit worker and the PLAY commit, and the mods page.
#include "launcher/mods/mxu_mods_commit.h"
#include "launcher/mods/mxu_mods_page.h"
