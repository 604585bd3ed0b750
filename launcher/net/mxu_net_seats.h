// The room's PLAYERS panel: seat tables (players, the two consoles of a
// linked room, spectators), the notes under them, one row per seat with the
// drag handle, player, status, latency and kick, and P2's memory-card icon.
// A row dropped onto another asks the service to move or swap; the rules
// are pure functions below, drawn and tested apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/net/mxu_net_service.h"

struct MxuLauncherState;
struct MxuTheme;
struct MxuRoomView;

// One drawn table for the frame.
struct MxuSeatTable {
  const MxuLobbyMember* members;
  const uint8_t* used;
  int32_t count;
  int32_t first_seat;
  bool is_spectator;
  const char* prefix;  // "P" or "S"
};

// ---- rules --------------------------------------------------------------------------------

enum MxuDropCall : int32_t {
  MXU_DROP_NOTHING = 0,
  MXU_DROP_MOVE,          // move_member (from, to)
  MXU_DROP_REQUEST_SEAT,  // request_seat (to)
  MXU_DROP_REQUEST_SWAP,  // request_seat_swap (to)
  MXU_DROP_REFUSED,       // no call; text goes to the status line
};

// What the drop of seat s onto seat t knows.
struct MxuDropCase {
  const MxuLobbyMember* source;
  bool source_used, source_spectator;
  const MxuLobbyMember* target;
  bool target_used, target_spectator;
  const char* target_prefix;
  int32_t target_row;
  int32_t from, to;  // seat numbers
  bool is_host;      // this machine hosts
  bool has_move, has_request_seat, has_request_swap;
  bool seat_change_ok;  // seat_change_allowed present and answering yes
};
struct MxuDropDecision {
  MxuDropCall call;
  char text[200];  // the status line on a failed call, or the refusal
};
MxuDropDecision mxu_net_drop_decide(const MxuDropCase& c);

// A row can be dragged: a used seat, and the host with move_member or this
// machine's own row with a seat request slot.
bool mxu_net_row_draggable(bool used, bool is_host, bool has_move, bool is_me, bool has_request_seat,
                           bool has_request_swap);

// NULL when the row gets the kick button, else the framed box's tooltip.
const char* mxu_net_kick_block(bool is_host, bool used, bool member_is_host, bool has_kick, bool spectator_table);

// The status cell of a seat.
struct MxuMemberStatus {
  const char* text;
  int32_t color;      // theme slot
  char tooltip[400];  // empty: none
};
void mxu_net_member_status(const MxuLauncherState* state, const MxuLobbyMember& member, bool used,
                           bool spectator_table, MxuMemberStatus* out);
// "%d ms" for a used seat of someone else with a known latency, else "—".
void mxu_net_latency_text(const MxuLobbyMember& member, bool used, char* out, size_t size);

// P2's memory-card icon: how it looks and what a press asks.
enum MxuMemcardPress : int32_t { MXU_MEMCARD_NO_PRESS = 0, MXU_MEMCARD_OFFER, MXU_MEMCARD_SHARE };
struct MxuMemcardView {
  bool in_use, clickable, lit;  // lit: capable with a card, or capable while sharing is off
  MxuMemcardPress press;
  int32_t press_value;  // offer: the new offer; share: the new share
  char tooltip[512];
};
void mxu_net_memcard_view(const MxuLobbyMember& member, bool is_host, bool share, MxuMemcardView* out);

// ---- drawing ------------------------------------------------------------------------------

void mxu_net_players_panel(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service,
                           const MxuRoomView* view);
void mxu_net_seat_table(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service,
                        const MxuSeatTable* tables, int32_t table_count, const char* id, const char* title,
                        int32_t table_index, int32_t first_row, int32_t end_row, bool is_host);
void mxu_net_member_row(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service,
                        const MxuSeatTable* table, int32_t row, const MxuSeatTable* tables, int32_t table_count,
                        bool is_host, float text_height);
void mxu_net_memcard_offer(MxuLauncherState* state, const MxuTheme* theme, MxuNetService* service,
                           const MxuLobbyMember& member, bool is_host);
