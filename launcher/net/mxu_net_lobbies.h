// The LOBBIES browser (page 3): the lobby list with joining, the players
// online column, the server chat below, the first-visit name prompt and the
// footer's Host Lobby opener. Every function returns at once while netplay
// is off or no table is present. UI thread only.
#pragma once

#include <cstddef>

#include "launcher/net/mxu_net_service.h"

struct MxuLauncherState;
struct MxuTheme;

// The page; the root window calls it every frame while the page is 3.
void mxu_net_page_lobbies(MxuLauncherState* state, const MxuTheme* theme);
// Joins the row lobby_sel: a locked room opens the password dialog; the
// outcome lands in the status line or, joined, in the room fields.
void mxu_net_join_selected(MxuLauncherState* state);
// The players-online column; the caller has checked both player slots.
void mxu_net_players_online(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service);
// The room fields after joining a lobby id: lan_room and start_lobby for a
// "lan:" id, room_max_players from the row (2 or more) or the room-size rule.
void mxu_net_lobby_joined(MxuLauncherState* state, const char* id, int max_players);
// The footer's Host Lobby action: checks the disc and the name, prepares
// the dialog's fields and requests it.
void mxu_net_open_host_dialog(MxuLauncherState* state);

// ---- rules shared with the dialogs ----------------------------------------------------

// A disc console whose disc is not ready for netplay (game selected, disc
// accepted, tracks fit, title known). False for cartridge consoles.
bool mxu_net_disc_blocks(const MxuLauncherState* state);
// Player seats of a room: the service's answer when 2 or more (at most 8),
// else from the game's player count (1 or less gives 2, at most 8).
// service_answer is 0 when the service has no max_players_for.
int mxu_net_room_size_rule(int service_answer, int player_count);
// The rule over the service's max_players_for (lan 1 = LAN / Direct IP room).
int mxu_net_room_size(const MxuLauncherState* state, int lan);
// A text in one of the theme's colour slots, drawn as text (never a format).
void mxu_net_text_in(const MxuTheme* theme, int slot, const char* text);
// The signed-in name while signed in (state 2) with a non-empty name, else
// NULL; out holds the copy.
const char* mxu_net_signed_in_name(const MxuLauncherState* state, char* out, size_t size);
// Sets lobby_name to "%s's Lobby" with the signed-in name or the player name.
void mxu_net_default_lobby_name(MxuLauncherState* state);
