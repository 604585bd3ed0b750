// The netplay service table a host game may hand the launcher, and the
// records its slots fill. The launcher does no networking of its own: every
// online page goes through these slots. This program supplies no table.
//
// Sections: records the slots fill; the launch record; the table; layout
// checks; sealing filled records.
//
// Rules every caller keeps (launcher/net/mxu_net.h wraps them):
//  - a slot is tested for NULL right before each call; NULL means "not
//    offered" and the caller takes its fallback;
//  - every slot gets user_data first and runs on the UI thread, in a frame;
//  - returned texts are borrowed: NULL reads as "", and what is kept is
//    copied before the next call into the table;
//  - an out-record is zeroed before the call and each of its text fields is
//    terminated at its last byte after it; a zero answer means no record;
//  - "—" slots are reserved: a host leaves them NULL, the launcher never
//    calls them, and slot n sits at byte 8 * n on every 64-bit host.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherSettings;

// ---- records the slots fill ------------------------------------------------------

// One row of the lobby list (get_lobby).
struct MxuLobbyEntry {
  char id[40];  // passed to join_lobby; "lan:<address>:<port>" for LAN / Direct IP rooms
  char name[160];  // empty shows "Unnamed lobby"
  int32_t players;
  int32_t max_players;  // below 2: max_players_for decides
  int32_t locked;       // a password is needed
  int32_t latency_ms;   // negative = unknown
  int32_t kind;         // 0 standard, 1 two-console link
  char flag[4];         // two-letter country code of the host
  int32_t spectators_allowed;
  int32_t spectator_max;
  int32_t spectators;
  int32_t latency_estimated;  // latency_ms is an estimate
};

// A player on the lobby server for this game (get_online_player).
struct MxuOnlinePlayer {
  char name[64];  // empty shows "Player"
  char account_id[40];
  char flag[4];
  char lobby_name[64];
  int32_t in_lobby;
  int32_t hosting;
  int32_t is_you;
};

// One of this machine's network addresses (get_adapter).
struct MxuNetAdapter {
  char address[64];  // IPv4 text; an empty address makes the row ignored
  char label[64];    // adapter name shown beside it
};

// An automatch queue (get_automatch_queue).
struct MxuAutomatchQueue {
  char id[48];  // passed to join_automatch
  char label[64];  // empty shows the id
  char description[128];
  char release[52];  // shown as "Release %s"
};

// The match automatch offers (get_match_offer).
struct MxuMatchOffer {
  char name[64];  // empty shows "Opponent"
  char handle[64];  // shown as "@%s"
  char flag[4];
  char queue[64];
  int32_t latency_ms;  // negative = unknown
  int32_t seconds_left;  // before the offer declines itself
};

// One room member (get_member).
struct MxuLobbyMember {
  int32_t seat;  // players from 0; spectators from first_spectator_seat
  char name[64];  // empty: the seat is free
  char account_id[40];
  int32_t ready;  // has selected their copy of the game
  int32_t is_host;
  int32_t latency_ms;  // negative = unknown
  int32_t is_you;
  int32_t bios_known;  // the two BIOS fields are valid
  int32_t has_scph_dump;
  int32_t uses_openbios;
  int32_t is_spectator;
  int32_t memcard_capable;
  int32_t has_memcard;
  int32_t memcard_offered;
  char flag[4];
  int32_t uses_mods;      // the room's mods concern this member
  int32_t missing_mods;   // mods the member lacks
  int32_t missing_files;  // files still to select for the mods
  char needed_files[256];  // ';'-separated "<package id>/<feature id>"
};

// One member's mod list (get_member_mods). Its address is passed where the
// mods service wants a package id, so package_id stays first.
struct MxuMemberMods {
  char package_id[128];
  char label[64];
  int32_t active;  // rows with 0 are ignored
  uint8_t host_reserved[60];  // the service's own; the launcher never reads it
  char feature_ids[192];  // comma-separated feature ids of the package
};

// One chat line (lobby_chat_get, server_chat_get).
struct MxuChatLine {
  char name[64];  // empty shows "?"
  char message_id[40];  // handed to the player menu for reports
  char account_id[40];
  char text[256];
  int32_t own;     // sent by this machine
  int32_t system;  // a notice, not a player message
  int32_t serial;  // increasing; the newest read line drives the scrolling
};

// ---- the launch record -------------------------------------------------------------

// The match record a netplay service hands over before play; the launcher
// reads only valid and keeps the record whole, the service's bytes unchanged.
struct MxuLaunchRecord {
  int32_t valid;  // non-zero: the record describes a match
  int32_t slot;   // this machine's seat
  uint8_t service_a[132];
  uint32_t session;
  uint8_t service_b[104];
};

// ---- the table -------------------------------------------------------------------

// The host's netplay table: user data, then 124 slots in a fixed order.
// Endpoint of create_lobby (slot 13): 96 bytes holding "<address>:<port>" on
// entry; the host writes the address actually used, at most 95 characters
// (the launcher terminates byte 95 after the call anyway). Texts handed in
// with a size (slots 11, 12, 66, 118, 121) are written within that size.
struct MxuNetService {
  void* user_data;
  const char* (*get_lobby_url)(void* ud);                                        // 1
  void (*set_lobby_url)(void* ud, const char* url);                              // 2
  void (*connect)(void* ud);                                                     // 3
  int (*is_connected)(void* ud);                                                 // 4
  void (*pump)(void* ud);                                                        // 5
  void (*set_player_name)(void* ud, const char* name);                           // 6
  const char* (*get_default_player_name)(void* ud);                              // 7
  void (*refresh_lobbies)(void* ud);                                             // 8
  int (*lobby_count)(void* ud);                                                  // 9
  int (*get_lobby)(void* ud, int index, MxuLobbyEntry* out);                     // 10
  int (*get_local_ip)(void* ud, char* buf, int size);                            // 11
  int (*get_public_ip)(void* ud, char* buf, int size);                           // 12
  int (*create_lobby)(void* ud, const char* name, char* endpoint, const char* password,
                      MxuLauncherSettings* settings, int lan_only, int max_players);  // 13
  int (*join_lobby)(void* ud, const char* lobby_id, const char* password,
                    const char* local_bind);                                     // 14
  void (*leave_lobby)(void* ud);                                                 // 15
  int (*in_lobby)(void* ud);                                                     // 16
  int (*is_host)(void* ud);                                                      // 17
  int (*member_count)(void* ud);                                                 // 18
  int (*get_member)(void* ud, int index, MxuLobbyMember* out);                   // 19
  int (*move_member)(void* ud, int from_seat, int to_seat);                      // 20
  void* reserved_21;  // 21
  void* reserved_22;  // 22
  void (*set_start_option)(void* ud, int value);                                 // 23
  int (*start_match)(void* ud, MxuLauncherSettings* settings);                   // 24
  int (*launch_ready)(void* ud);                                                 // 25
  void (*ack_launch)(void* ud);                                                  // 26
  int (*get_launch_record)(void* ud, MxuLaunchRecord* out);                      // 27
  int (*get_adapter)(void* ud, int index, MxuNetAdapter* out);                   // 28
  void (*kick_member)(void* ud, int seat);                                       // 29
  const char* (*last_error_code)(void* ud);                                      // 30
  void (*clear_error)(void* ud);                                                 // 31
  int (*get_input_delay)(void* ud);                                              // 32
  void (*set_input_delay)(void* ud, int frames);                                 // 33
  int (*get_delay_locked)(void* ud);                                             // 34
  void* reserved_35;  // 35
  int (*room_max_players)(void* ud);                                             // 36
  int (*get_prediction_locked)(void* ud);                                        // 37
  void* reserved_38;  // 38
  int (*get_rollback)(void* ud);                                                 // 39
  void (*set_rollback)(void* ud, int on);                                        // 40
  int (*get_input_prediction)(void* ud);                                         // 41
  void (*set_input_prediction)(void* ud, int frames);                            // 42
  int (*get_multitap_analog)(void* ud);                                          // 43
  void (*set_multitap_analog)(void* ud, int on);                                 // 44
  int (*is_connecting)(void* ud);                                                // 45
  void* reserved_46_52[7];  // 46..52
  int (*lobby_kind_supported)(void* ud);                                         // 53
  int (*get_lobby_kind)(void* ud);                                               // 54
  void (*set_lobby_kind)(void* ud, int kind);                                    // 55
  void* reserved_56;  // 56
  int (*member_mods_count)(void* ud);                                            // 57
  int (*get_member_mods)(void* ud, int index, MxuMemberMods* out);               // 58
  int (*start_option_query)(void* ud);                                           // 59
  void* reserved_60_63[4];  // 60..63
  int (*request_seat)(void* ud, int seat);                                       // 64
  int (*request_seat_swap)(void* ud, int seat);                                  // 65
  int (*get_swap_request)(void* ud, char* name, int size, int* seat);            // 66
  void (*answer_swap_request)(void* ud, int accept);                             // 67
  int (*swap_request_state)(void* ud);                                           // 68
  void (*clear_swap_state)(void* ud);                                            // 69
  int (*get_allow_spectators)(void* ud);                                         // 70
  void (*set_allow_spectators)(void* ud, int on);                                // 71
  int (*room_has_spectators)(void* ud);                                          // 72
  int (*spectator_capacity)(void* ud);                                           // 73
  void* reserved_74_75[2];  // 74..75
  int (*first_spectator_seat)(void* ud, int zero);                               // 76
  void (*set_memcard_offer)(void* ud, int has_card, int offer);                  // 77
  int (*memcard_share)(void* ud);                                                // 78
  void (*set_memcard_share)(void* ud, int on);                                   // 79
  int (*lobby_chat_send)(void* ud, const char* text);                            // 80
  int (*lobby_chat_count)(void* ud);                                             // 81
  int (*lobby_chat_get)(void* ud, int index, MxuChatLine* out);                  // 82
  int (*seat_change_allowed)(void* ud);                                          // 83
  int (*online_player_count)(void* ud);                                          // 84
  int (*get_online_player)(void* ud, int index, MxuOnlinePlayer* out);           // 85
  int (*server_chat_send)(void* ud, const char* text);                           // 86
  int (*server_chat_count)(void* ud);                                            // 87
  int (*server_chat_get)(void* ud, int index, MxuChatLine* out);                 // 88
  int (*is_name_rejected)(void* ud, const char* name);                           // 89
  int (*sign_in_available)(void* ud);                                            // 90
  int (*begin_sign_in)(void* ud);                                                // 91
  int (*sign_in_state)(void* ud);                                                // 92
  const char* (*get_signed_in_name)(void* ud);                                   // 93
  const char* (*get_signed_in_handle)(void* ud);                                 // 94
  const char* (*get_sign_in_error)(void* ud);                                    // 95
  void (*sign_out)(void* ud);                                                    // 96
  int (*set_display_name)(void* ud, const char* name);                           // 97
  int (*report_message)(void* ud, const char* const* ids, int count, const char* reason,
                        const char* note);                                       // 98
  void (*set_block_list)(void* ud, const char* ids);                             // 99
  void (*set_network_mode)(void* ud, int mode);                                  // 100
  int (*automatch_available)(void* ud);                                          // 101
  int (*automatch_queue_count)(void* ud);                                        // 102
  int (*get_automatch_queue)(void* ud, int index, MxuAutomatchQueue* out);       // 103
  int (*join_automatch)(void* ud, const char* queue_id);                         // 104
  void (*leave_automatch)(void* ud);                                             // 105
  int (*automatch_state)(void* ud);                                              // 106
  int (*automatch_seconds)(void* ud);                                            // 107
  int (*automatch_info)(void* ud);                                               // 108
  int (*get_match_offer)(void* ud, MxuMatchOffer* out);                          // 109
  void (*answer_match_offer)(void* ud, int accept);                              // 110
  const char* (*get_automatch_error)(void* ud);                                  // 111
  int (*connection_type_count)(void* ud);                                        // 112
  const char* (*get_connection_type_name)(void* ud, int index, int* type);       // 113
  int (*get_connection_type)(void* ud);                                          // 114
  void (*set_connection_type)(void* ud, int type);                               // 115
  int (*max_players_for)(void* ud, int lan);                                     // 116
  int (*set_max_players)(void* ud, int players);                                 // 117
  int (*adopt_launch_handoff)(void* ud, const char* record_text, char* error,
                              int error_size);                                   // 118
  void* reserved_119;  // 119
  void (*lobbies_first_view_a)(void* ud, int one);                               // 120
  int (*get_relay_address)(void* ud, char* buf, int size);                       // 121
  void (*set_local_ready)(void* ud, int ready);                                  // 122
  int (*relay_via_host)(void* ud);                                               // 123
  void (*lobbies_first_view_b)(void* ud, int one);                               // 124
};

// ---- layout checks ---------------------------------------------------------------

static_assert(sizeof(void*) == 8, "the tables are laid out for 64-bit hosts");
static_assert(sizeof(MxuNetService) == 8 * 125, "user data and 124 slots");
static_assert(offsetof(MxuNetService, user_data) == 0);
#define MXU_NET_SLOT(name, n) static_assert(offsetof(MxuNetService, name) == 8 * (n), #name " sits in slot " #n)
MXU_NET_SLOT(get_lobby_url, 1);
MXU_NET_SLOT(set_lobby_url, 2);
MXU_NET_SLOT(connect, 3);
MXU_NET_SLOT(is_connected, 4);
MXU_NET_SLOT(pump, 5);
MXU_NET_SLOT(set_player_name, 6);
MXU_NET_SLOT(get_default_player_name, 7);
MXU_NET_SLOT(refresh_lobbies, 8);
MXU_NET_SLOT(lobby_count, 9);
MXU_NET_SLOT(get_lobby, 10);
MXU_NET_SLOT(get_local_ip, 11);
MXU_NET_SLOT(get_public_ip, 12);
MXU_NET_SLOT(leave_lobby, 15);
MXU_NET_SLOT(in_lobby, 16);
MXU_NET_SLOT(is_host, 17);
MXU_NET_SLOT(member_count, 18);
MXU_NET_SLOT(get_member, 19);
MXU_NET_SLOT(move_member, 20);
MXU_NET_SLOT(reserved_21, 21);
MXU_NET_SLOT(reserved_22, 22);
MXU_NET_SLOT(set_start_option, 23);
MXU_NET_SLOT(start_match, 24);
MXU_NET_SLOT(launch_ready, 25);
MXU_NET_SLOT(ack_launch, 26);
MXU_NET_SLOT(get_launch_record, 27);
MXU_NET_SLOT(get_adapter, 28);
MXU_NET_SLOT(kick_member, 29);
MXU_NET_SLOT(last_error_code, 30);
MXU_NET_SLOT(clear_error, 31);
MXU_NET_SLOT(get_input_delay, 32);
MXU_NET_SLOT(set_input_delay, 33);
MXU_NET_SLOT(get_delay_locked, 34);
MXU_NET_SLOT(reserved_35, 35);
MXU_NET_SLOT(room_max_players, 36);
MXU_NET_SLOT(get_prediction_locked, 37);
MXU_NET_SLOT(reserved_38, 38);
MXU_NET_SLOT(get_rollback, 39);
MXU_NET_SLOT(set_rollback, 40);
MXU_NET_SLOT(get_input_prediction, 41);
MXU_NET_SLOT(set_input_prediction, 42);
MXU_NET_SLOT(get_multitap_analog, 43);
MXU_NET_SLOT(set_multitap_analog, 44);
MXU_NET_SLOT(is_connecting, 45);
MXU_NET_SLOT(reserved_46_52, 46);
MXU_NET_SLOT(lobby_kind_supported, 53);
MXU_NET_SLOT(get_lobby_kind, 54);
MXU_NET_SLOT(set_lobby_kind, 55);
MXU_NET_SLOT(reserved_56, 56);
MXU_NET_SLOT(member_mods_count, 57);
MXU_NET_SLOT(get_member_mods, 58);
MXU_NET_SLOT(start_option_query, 59);
MXU_NET_SLOT(reserved_60_63, 60);
MXU_NET_SLOT(request_seat, 64);
MXU_NET_SLOT(request_seat_swap, 65);
MXU_NET_SLOT(get_swap_request, 66);
MXU_NET_SLOT(answer_swap_request, 67);
MXU_NET_SLOT(swap_request_state, 68);
MXU_NET_SLOT(clear_swap_state, 69);
MXU_NET_SLOT(get_allow_spectators, 70);
MXU_NET_SLOT(set_allow_spectators, 71);
MXU_NET_SLOT(room_has_spectators, 72);
MXU_NET_SLOT(spectator_capacity, 73);
MXU_NET_SLOT(reserved_74_75, 74);
MXU_NET_SLOT(first_spectator_seat, 76);
MXU_NET_SLOT(set_memcard_offer, 77);
MXU_NET_SLOT(memcard_share, 78);
MXU_NET_SLOT(set_memcard_share, 79);
MXU_NET_SLOT(lobby_chat_send, 80);
MXU_NET_SLOT(lobby_chat_count, 81);
MXU_NET_SLOT(lobby_chat_get, 82);
MXU_NET_SLOT(seat_change_allowed, 83);
MXU_NET_SLOT(online_player_count, 84);
MXU_NET_SLOT(get_online_player, 85);
MXU_NET_SLOT(server_chat_send, 86);
MXU_NET_SLOT(server_chat_count, 87);
MXU_NET_SLOT(server_chat_get, 88);
MXU_NET_SLOT(is_name_rejected, 89);
MXU_NET_SLOT(sign_in_available, 90);
MXU_NET_SLOT(begin_sign_in, 91);
MXU_NET_SLOT(sign_in_state, 92);
MXU_NET_SLOT(get_signed_in_name, 93);
MXU_NET_SLOT(get_signed_in_handle, 94);
MXU_NET_SLOT(get_sign_in_error, 95);
MXU_NET_SLOT(sign_out, 96);
MXU_NET_SLOT(set_display_name, 97);
MXU_NET_SLOT(set_block_list, 99);
MXU_NET_SLOT(set_network_mode, 100);
MXU_NET_SLOT(automatch_available, 101);
MXU_NET_SLOT(automatch_queue_count, 102);
MXU_NET_SLOT(get_automatch_queue, 103);
MXU_NET_SLOT(join_automatch, 104);
MXU_NET_SLOT(leave_automatch, 105);
MXU_NET_SLOT(automatch_state, 106);
MXU_NET_SLOT(automatch_seconds, 107);
MXU_NET_SLOT(automatch_info, 108);
MXU_NET_SLOT(get_match_offer, 109);
MXU_NET_SLOT(answer_match_offer, 110);
MXU_NET_SLOT(get_automatch_error, 111);
MXU_NET_SLOT(connection_type_count, 112);
MXU_NET_SLOT(get_connection_type_name, 113);
MXU_NET_SLOT(get_connection_type, 114);
MXU_NET_SLOT(set_connection_type, 115);
MXU_NET_SLOT(max_players_for, 116);
MXU_NET_SLOT(set_max_players, 117);
MXU_NET_SLOT(reserved_119, 119);
MXU_NET_SLOT(lobbies_first_view_a, 120);
MXU_NET_SLOT(get_relay_address, 121);
MXU_NET_SLOT(set_local_ready, 122);
MXU_NET_SLOT(relay_via_host, 123);
MXU_NET_SLOT(lobbies_first_view_b, 124);MXU_NET_SLOT(create_lobby, 13);
MXU_NET_SLOT(join_lobby, 14);
MXU_NET_SLOT(report_message, 98);
MXU_NET_SLOT(adopt_launch_handoff, 118);

MXU_NET_SLOT(reserved_21, 21);
MXU_NET_SLOT(reserved_46_52, 46);
MXU_NET_SLOT(reserved_60_63, 60);
MXU_NET_SLOT(reserved_74_75, 74);
#undef MXU_NET_SLOT

static_assert(sizeof(MxuLaunchRecord) == 248, "the launch record is 248 bytes");
static_assert(offsetof(MxuLaunchRecord, valid) == 0);
static_assert(offsetof(MxuLaunchRecord, slot) == 4);
static_assert(offsetof(MxuLaunchRecord, service_a) == 8);
static_assert(offsetof(MxuLaunchRecord, session) == 140);
static_assert(offsetof(MxuLaunchRecord, service_b) == 144);
static_assert(sizeof(MxuNetAdapter) == 128);
static_assert(offsetof(MxuMemberMods, package_id) == 0, "the record's address is a package id");
static_assert(offsetof(MxuMemberMods, active) == 192);
static_assert(offsetof(MxuMemberMods, host_reserved) == 196);
static_assert(offsetof(MxuMemberMods, feature_ids) == 256, "read after the host's block");
static_assert(sizeof(MxuMemberMods) == 448);
static_assert(offsetof(MxuLobbyEntry, players) == 200);
static_assert(offsetof(MxuLobbyEntry, flag) == 220);
static_assert(sizeof(MxuLobbyEntry) == 240);
static_assert(sizeof(MxuOnlinePlayer) == 184);
static_assert(sizeof(MxuAutomatchQueue) == 292);
static_assert(sizeof(MxuMatchOffer) == 204);
static_assert(offsetof(MxuLobbyMember, needed_files) == 168);
static_assert(sizeof(MxuLobbyMember) == 424);
static_assert(sizeof(MxuChatLine) == 412);

// ---- sealing filled records --------------------------------------------------------

// Each terminates every text field of a record a host filled at its last byte.
void mxu_net_seal(MxuLobbyEntry* r);
void mxu_net_seal(MxuOnlinePlayer* r);
void mxu_net_seal(MxuNetAdapter* r);
void mxu_net_seal(MxuAutomatchQueue* r);
void mxu_net_seal(MxuMatchOffer* r);
void mxu_net_seal(MxuLobbyMember* r);
void mxu_net_seal(MxuMemberMods* r);
void mxu_net_seal(MxuChatLine* r);
