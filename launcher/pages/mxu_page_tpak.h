// The Nintendo 64 Transfer Pak on the dashboard: the pak kinds, the
// per-player pak switch and combo, the "tpak" panel and its cells, and the
// completions of the cells' pickers. UI thread.
#pragma once

#include "core/cyc_types.h"

struct MxuLauncherState;
struct MxuTheme;

struct MxuPakKind {
  i32 kind;  // 0 none, 1 Transfer Pak
  const char* label;
  void (*draw)(MxuLauncherState* state, const MxuTheme* theme, int player);  // null: nothing to show
};
extern const MxuPakKind g_mxu_pak_kinds[2];

// The player's pak is on: override above 0, or 0 with a cartridge path.
bool mxu_page_tpak_on(const MxuLauncherState* state, int player);
// The player's pak row.
const MxuPakKind* mxu_page_tpak_kind(const MxuLauncherState* state, int player);
// Switches a player's pak (override 1 or -1); nothing out of range or when
// it is already so.
void mxu_page_tpak_set_enabled(MxuLauncherState* state, int player, bool on);
int mxu_page_tpak_visible(const MxuLauncherState* state);
// The "##pakkind" combo, under the id "pak".
void mxu_page_tpak_kind_combo(MxuLauncherState* state, int player, float width);
void mxu_page_tpak_cart_panel(MxuLauncherState* state, const MxuTheme* theme, int player);
void mxu_page_tpak_tabs(MxuLauncherState* state, const MxuTheme* theme, int player, float width);
void mxu_page_tpak_draw(MxuLauncherState* state, const MxuTheme* theme);
// "Remove": the cartridge and its save go, the pak stays on, empty.
void mxu_page_tpak_remove_cart(MxuLauncherState* state, int player);

void mxu_cb_cart_slot_picked(MxuLauncherState* state, int player, const char* path);
void mxu_cb_disc_info_path_picked(MxuLauncherState* state, int player, const char* path);
