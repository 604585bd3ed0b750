// The controller page: the player tabs and cards, and the input source
// chooser that the configuration page and the arcade controls screen share.
// UI thread, inside the launcher's ImGui frame.
#pragma once

#include "core/cyc_types.h"

struct MxuLauncherState;
struct MxuTheme;
struct ArcadeCanvas;

// The player whose card the panel shows (0-based); reset to 0 when it
// points past the player count.
extern int g_mxu_player_tab;

// One row of the source chooser's list of the consoles other than nes.
struct MxuPadChoice {
  char guid[40];
  char label[64];
  i32 instance_id;
  bool connected;
};

struct MxuPadChoiceList {
  MxuPadChoice rows[32];
  int count;
};

// Registry entry of the "controller" panel, and its body.
void mxu_page_controller_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_controller_body(MxuLauncherState* state, const MxuTheme* theme);
// count tab buttons, one per player; a click selects g_mxu_player_tab.
void mxu_page_controller_player_tabs(MxuLauncherState* state, const MxuTheme* theme, int count);
// One player's card, width pixels wide.
void mxu_page_controller_player_panel(MxuLauncherState* state, const MxuTheme* theme, int player, float width);
// The pad-type buttons of a player's card.
void mxu_page_controller_analog_toggle(MxuLauncherState* state, const MxuTheme* theme, int player, float width);

// The entries of an already open source combo for player (0-based). With a
// canvas the entries that can are drawn in the arcade style.
void mxu_page_controller_source_combo(MxuLauncherState* state, int player, const ArcadeCanvas* canvas);
// One entry of the chooser: a plain selectable without a canvas; with one,
// indented, in the arcade lettering, never drawn selected but focused by
// default when selected, with the arcade cursor while hovered. The click.
bool mxu_page_controller_arcade_selectable(const ArcadeCanvas* canvas, const char* label, bool selected);
// Appends a row unless the GUID is empty, already listed or the list full;
// true when appended.
bool mxu_page_controller_add_device(MxuPadChoiceList* list, const char* guid, const char* name, i32 instance_id,
                                    bool connected);
// This machine's seat in a netplay lobby (0 without netplay).
int mxu_page_controller_net_seat(const MxuLauncherState* state);
