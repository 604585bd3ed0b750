// The lobby room (page 7): the view of the room built fresh from the service
// every frame, the files the room's mods still need, the page with its seat
// tables, side chat, Lobby Settings dialog, swap-seats and game-needed
// popups, and the footer's room part (Leave Lobby, Settings, PLAY). The
// service decides seats, kicks and swaps; the page only asks and shows.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/mods/mxu_mods_service.h"
#include "launcher/net/mxu_net_service.h"
#include "launcher/net/mxu_net_text.h"

struct MxuLauncherState;
struct MxuTheme;

// The room as drawn this frame; zeroed, then filled by the view build.
struct MxuRoomView {
  MxuLobbyMember seats[8];  // player seats by seat number
  uint8_t seat_used[8];
  MxuLobbyMember spectators[4];  // by seat - first spectator seat
  uint8_t spectator_used[4];
  int32_t player_seats;     // 2..8
  int32_t spectator_seats;  // 0..4
  int32_t first_spectator_seat;
  int32_t seated;     // used player seats
  int32_t not_ready;  // seated non-host players not ready (or lacking mods)
  char not_ready_names[160];
  int32_t peers_need_files;  // other seated players with files to select
  char peer_files_text[256];
  int32_t missing_files;  // files this machine still has to select
  char missing_files_text[160];
  uint8_t local_needs_game;
  uint8_t is_host;
  uint8_t link_layout;  // two consoles of two players
};

// One file this machine still has to select for the room's mods.
struct MxuMissingFeature {
  char package_id[128];
  char feature_id[192];
  char label[64];
  MxuModResource resource;
};

// ---- small shared pieces ---------------------------------------------------------------

// A theme colour slot as an ImGui colour.
ImVec4 mxu_net_color(const MxuTheme* theme, int slot);
// The console of the state is "psx".
bool mxu_net_console_is_psx(const MxuLauncherState* state);
// Zero, get_member, seal; false when the slot is missing or answers no.
bool mxu_net_fill_member(MxuNetService* service, int index, MxuLobbyMember* out);
// This machine brings a slot-1 memory card (psx): the card is enabled and
// not a chosen image that was probed and found unformatted.
bool mxu_net_has_card(const MxuLauncherState* state);

// ---- the view -----------------------------------------------------------------------------

void mxu_net_room_view_build(MxuLauncherState* state, MxuNetService* service, MxuRoomView* view);
// Required, unverified resources of the room's active mods, one per name;
// empty without both services' slots.
std::vector<MxuMissingFeature> mxu_net_member_missing_features(const MxuLauncherState* state,
                                                               MxuNetService* service);
// A member's ';'-separated "<package>/<feature>" list as names joined with
// ", ": each feature's required resources (mods service), else the feature
// id; duplicates once; pieces without '/' skipped.
void mxu_net_needed_files_text(const MxuLauncherState* state, const char* list, char* out, size_t size);
// Why the host's PLAY is disabled (the first reason), NULL when enabled.
const char* mxu_net_play_block_reason(const MxuRoomView* view);

// ---- the page -----------------------------------------------------------------------------

// Page 7 (returns at once without a service).
void mxu_net_page_room(MxuLauncherState* state, const MxuTheme* theme);
// The footer bar's room part in the rectangle at (x, y) of width w, height h.
void mxu_net_room_footer(MxuLauncherState* state, const MxuTheme* theme, float x, float y, float h, float w);
// Opens the picker for this machine's copy of the game.
void mxu_net_select_rom_button(MxuLauncherState* state);
// The "Game ROM needed" modal, drawn every frame.
void mxu_net_rom_needed_popup(MxuLauncherState* state, const MxuTheme* theme, const MxuRoomView* view);
// The "Swap seats?" modal and the automatic decline, drawn every frame.
void mxu_net_swap_popup(const MxuTheme* theme, MxuNetService* service);
