// The launcher's own netplay operations over the host's service table: the
// slot discipline every netplay page follows, the page switch, the lobby
// server connection, the address list, the network settings file and
// dialog, server messages, the UDP port probe, two small widgets and the
// match launch. Every function returns at once (or takes the documented
// fallback) while netplay is off or no table is present. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/net/mxu_net_service.h"
#include "launcher/mxu_state.h"

struct MxuTheme;

// ---- slot discipline --------------------------------------------------------------

// The service while netplay is enabled and a table is present, else NULL.
MxuNetService* mxu_net_ready(const MxuLauncherState* state);

// A borrowed text of the service: NULL reads as "".
inline const char* mxu_net_text(const char* borrowed) { return borrowed ? borrowed : ""; }

// Record fills: false when netplay is off, the slot is missing or it answers
// no. The record is zeroed before the call and its texts terminated after.
bool mxu_net_get_lobby(const MxuLauncherState* state, int index, MxuLobbyEntry* out);
bool mxu_net_get_online_player(const MxuLauncherState* state, int index, MxuOnlinePlayer* out);
bool mxu_net_get_adapter(const MxuLauncherState* state, int index, MxuNetAdapter* out);
bool mxu_net_get_automatch_queue(const MxuLauncherState* state, int index, MxuAutomatchQueue* out);
bool mxu_net_get_match_offer(const MxuLauncherState* state, MxuMatchOffer* out);
bool mxu_net_get_member(const MxuLauncherState* state, int index, MxuLobbyMember* out);
bool mxu_net_get_member_mods(const MxuLauncherState* state, int index, MxuMemberMods* out);
bool mxu_net_lobby_chat_get(const MxuLauncherState* state, int index, MxuChatLine* out);
bool mxu_net_server_chat_get(const MxuLauncherState* state, int index, MxuChatLine* out);
bool mxu_net_get_launch_record(const MxuLauncherState* state, MxuLaunchRecord* out);

// A slot that writes a text into a buffer of a given size (get_local_ip,
// get_public_ip, get_relay_address): the buffer is zeroed, the slot called
// and the text terminated at size - 1. False when the slot is NULL or
// answers no. size must be positive.
bool mxu_net_get_text(MxuNetService* service, int (*slot)(void*, char*, int), char* buf, int size);

// create_lobby with the endpoint text in a 96-byte buffer: the endpoint is
// terminated at byte 95 after the call, whatever the host wrote. The slot
// must exist. Returns its answer.
int mxu_net_call_create_lobby(MxuNetService* service, const char* name, char endpoint[96], const char* password,
                              MxuLauncherSettings* settings, int lan_only, int max_players);

// Sets the status line from a format; bounded to the line and terminated.
void mxu_net_status(MxuLauncherState* state, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- page switch --------------------------------------------------------------------

// Goes to a netplay page (or back from one): with netplay enabled and the
// room flag clear, the flag is set and room_notify told 1; leaving LOBBIES
// clears mode_applied; then the page is set.
void mxu_net_goto_page(MxuLauncherState* state, MxuPage page);

// ---- page-local values ------------------------------------------------------------

// The front end's values that outlive a frame but are no state field.
struct MxuNetLocals {
  uint8_t lobbies_seen;          // the LOBBIES page did its once-per-run work
  char host_error[160];          // the Host Lobby dialog's error line
  double swap_decline_until;     // UI-clock seconds; no swap popup before then
  uint8_t game_needed_later;     // "Later" chosen on the game-needed popup
  uint8_t match_settings_copied; // MATCH SETTINGS took the service's values since the dialog opened
  double mode_wait_since;        // first-seen times of the two sign-in waits; 0 not started
  double sign_in_wait_since;
};
extern MxuNetLocals g_mxu_net_locals;
// Back to the start of a process (tests).
void mxu_net_locals_reset();

// ---- connection ---------------------------------------------------------------------

// Sends the player name, connects unless connected or connecting, refreshes
// the lobbies, sets mode_applied; "Connecting to lobby server…" while not
// connected.
void mxu_net_connect(MxuLauncherState* state);
// Brings the service to net_mode: LAN announces mode 1 and refreshes (and
// sets mode_applied, clears the status line even with netplay off); other
// modes connect. lobby_sel becomes -1.
void mxu_net_apply_mode(MxuLauncherState* state);
// Rebuilds the address list (at most 8, duplicates once, the local address
// as "Local network" when none) and picks the address to advertise.
void mxu_net_adapters_refresh(MxuLauncherState* state);

// ---- network settings file --------------------------------------------------------

// Folder the settings path "saves/netplay/network settings" is taken from:
// empty (the working folder) in the program; tests point it elsewhere.
extern char g_mxu_net_settings_base[512];
// Full path of the settings file under the base folder into out.
void mxu_net_settings_path(char* out, size_t size);
// Reads the file (missing: nothing changes, nothing is called); a non-empty
// URL afterwards goes to set_lobby_url.
void mxu_net_settings_load(MxuLauncherState* state);
// Writes the three lines through a temporary file that replaces the old one
// whole; a value holding a control character is left out with one
// "[launcher]" line naming its key. Failures leave the old file.
void mxu_net_settings_save(MxuLauncherState* state);

// ---- dialogs, messages, widgets -----------------------------------------------------

// The netplay dialogs of the root window, in its order: Player Name,
// Network Settings, Host Lobby, Join Lobby, Join Direct, Automatch and Match
// found, the moderation list, Report Message.
void mxu_net_dialogs(MxuLauncherState* state, const MxuTheme* theme);
// The "Network Settings" modal, drawn every frame; opens while
// settings_dialog is set.
void mxu_net_dialog_network_settings(MxuLauncherState* state, const MxuTheme* theme);
// Turns the service's last error code into its message and clears it.
void mxu_net_server_error_text(MxuLauncherState* state, MxuNetService* service);
// The message of one code (the two name codes answer NULL: they write their
// own fields); for the table and tests. relay_via_host and automatch_error
// are the answers the code needs.
const char* mxu_net_error_message(const char* code, bool relay_via_host, const char* automatch_error, char* buf,
                                  size_t size);
// The "Your display" combo over the view-size labels.
void mxu_net_view_size_combo(MxuLauncherState* state);
// A read-only, selectable single-line field in the muted colour on a darker
// frame; the caller sets the width.
void mxu_net_copyable_field(const char* label, const char* text, size_t size, const MxuTheme* theme);

// ---- UDP port probe ---------------------------------------------------------------------

// The address the probe binds: the wildcard in the program; tests set
// "127.0.0.1" before any probe so that nothing binds beyond loopback.
extern char g_mxu_net_bind_address[64];
// True when a UDP socket binds to the port; ports outside 1..65535 answer no
// without a socket.
bool mxu_net_udp_port_free(int port);
// The probe the searches below ask: mxu_net_udp_port_free in the program;
// tests answer from a table of their own.
extern bool (*g_mxu_net_port_probe)(int port);
// The first port of start .. start + count - 1 (never above 65535) that
// the probe finds free, or -1.
int mxu_net_find_free_udp_port(int start, int count);

// ---- match launch ---------------------------------------------------------------------

// Takes the waiting launch record: refuses it without a playable game
// (acknowledged, status line, one stderr line), makes the room's mods active
// (a failure keeps the record for the next poll), else copies it into the
// live settings, acknowledges it and ends the launcher with play.
void mxu_net_launch_match(MxuLauncherState* state);
