// The netplay service table a host game may hand the launcher, and the
// records the launcher keeps from it. The launcher does no networking of its
// own: every online page goes through these slots, each tested for NULL
// right before its call. This program supplies no table.
//
// Sections: records filled by the slots; the launch record; the table.
#pragma once

#include <cstddef>
#include <cstdint>

// Lays out the binary contract between a host's netplay code and the launcher: plain records plus
// one table of function pointers. Lists cross it as a count slot and a get slot that fills one
// caller-owned record per index, while single values use get and set pairs. A match passes from
// start_match through launch_ready and get_launch_record to ack_launch, all working on the state
// behind user_data. Both sides must agree on each offset, so the static_asserts stop the build
// when a size or a checked position moves.
struct MxuLauncherSettings;

// Records the slots fill (zeroed by the launcher before each call). Their
// layouts belong to the pages that show them.
struct MxuLobbyEntry;
// Forward declarations are enough here because the table takes these records by pointer. Code that
// creates or zeroes one needs its full definition, since the size is unknown at this point.
struct MxuOnlinePlayer;
struct MxuAutomatchQueue;
struct MxuMatchOffer;
struct MxuLobbyMember;
struct MxuMemberMods;
struct MxuChatLine;

// One of this machine's network addresses.
struct MxuNetAdapter {
  char address[64];  // IPv4 text; an empty address makes the row ignored
  char label[64];    // adapter name shown beside it
};

// The match record a netplay service hands over before play; the launcher
// keeps it whole and copies the service's bytes unchanged.
struct MxuLaunchRecord {
  // Test this before using the other fields: a zeroed record has valid 0 and therefore describes
  // no match.
  int32_t valid;  // non-zero: the record describes a match
  int32_t slot;   // this machine's seat
  // Starts at byte 8, after the two 4-byte integers, and ends at 140. That is a multiple of 4, so
  // session follows with no padding.
  uint8_t service_a[132];
  uint32_t session;
  // Runs from byte 144 to 248, which keeps the total a multiple of 4 and leaves no padding at the
  // tail.
  uint8_t service_b[104];
};
// The sum is 4 + 4 + 132 + 4 + 104 = 248. A field added or resized here would change the bytes
// exchanged with the service, so it has to fail the build.
static_assert(sizeof(MxuLaunchRecord) == 248, "the launch record is 248 bytes");
// The size check alone would miss a shift between the two byte blocks: 128 and 108 bytes also
// total 248, but would move session to 136.
static_assert(offsetof(MxuLaunchRecord, session) == 140);

// The host's netplay table: user data, then 124 slots in a fixed order.
// Every slot takes user_data first. Unnamed slots are never called.
struct MxuNetService {
  // Opaque to the launcher, which hands it back as the first argument of each named slot. It takes
  // position 0, so slot n lies at n times the pointer size.
  void* user_data;
  // The number at the end of each entry is its position in the table. New calls can't be inserted
  // between entries without shifting the later ones.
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
  // The caller owns buf and passes its size, so the slot can bound what it writes; get_public_ip
  // and get_relay_address have the same form.
  int (*get_local_ip)(void* ud, char* buf, int size);                            // 11
  int (*get_public_ip)(void* ud, char* buf, int size);                           // 12
  // Unlike name and password, endpoint and settings are not const, so the slot may write to both.
  // No size travels with endpoint, so the caller's buffer must match what the host expects.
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
  // Holds positions 21 and 22 so that set_start_option stays at 23. These entries have no
  // user_data parameter and must not be called through this type.
  void (*unused_21)(void);
  void (*unused_22)(void);
  void (*set_start_option)(void* ud, int value);                                 // 23
  // Takes the settings by non-const pointer, as create_lobby does, so the host may change the
  // caller's block during the call.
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
  void (*unused_35)(void);
  int (*room_max_players)(void* ud);                                             // 36
  int (*get_prediction_locked)(void* ud);                                        // 37
  void (*unused_38)(void);
  int (*get_rollback)(void* ud);                                                 // 39
  void (*set_rollback)(void* ud, int on);                                        // 40
  int (*get_input_prediction)(void* ud);                                         // 41
  void (*set_input_prediction)(void* ud, int frames);                            // 42
  int (*get_multitap_analog)(void* ud);                                          // 43
  void (*set_multitap_analog)(void* ud, int on);                                 // 44
  int (*is_connecting)(void* ud);                                                // 45
  // An array of seven pointers fills positions 46 to 52, which puts lobby_kind_supported at 53.
  // Naming one of them later means splitting the array without changing the total.
  void (*unused_46_52[7])(void);
  int (*lobby_kind_supported)(void* ud);                                         // 53
  int (*get_lobby_kind)(void* ud);                                               // 54
  void (*set_lobby_kind)(void* ud, int kind);                                    // 55
  void (*unused_56)(void);
  int (*member_mods_count)(void* ud);                                            // 57
  int (*get_member_mods)(void* ud, int index, MxuMemberMods* out);               // 58
  int (*start_option_query)(void* ud);                                           // 59
  // Four pointers cover positions 60 to 63, so request_seat lands at 64.
  void (*unused_60_63[4])(void);
  int (*request_seat)(void* ud, int seat);                                       // 64
  int (*request_seat_swap)(void* ud, int seat);                                  // 65
  // Gives two results: the name goes into a buffer bounded by size and the seat through a separate
  // pointer.
  int (*get_swap_request)(void* ud, char* name, int size, int* seat);            // 66
  void (*answer_swap_request)(void* ud, int accept);                             // 67
  int (*swap_request_state)(void* ud);                                           // 68
  void (*clear_swap_state)(void* ud);                                            // 69
  int (*get_allow_spectators)(void* ud);                                         // 70
  void (*set_allow_spectators)(void* ud, int on);                                // 71
  int (*room_has_spectators)(void* ud);                                          // 72
  int (*spectator_capacity)(void* ud);                                           // 73
  void (*unused_74_75[2])(void);
  int (*first_spectator_seat)(void* ud, int zero);                               // 76
  void (*set_memcard_offer)(void* ud, int has_card, int offer);                  // 77
  int (*memcard_share)(void* ud);                                                // 78
  void (*set_memcard_share)(void* ud, int on);                                   // 79
  // Room chat here and server chat at 86 to 88 have the same send, count and get form and share
  // MxuChatLine, so a change to that record affects both.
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
  // ids points to count separate texts, and the const at both levels keeps the slot from changing
  // the array or the texts. set_block_list differs: it takes its ids as one text.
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
  // index is the place in the list, while the value written through type identifies the connection
  // type. That value, not the index, is what set_connection_type takes.
  const char* (*get_connection_type_name)(void* ud, int index, int* type);       // 113
  int (*get_connection_type)(void* ud);                                          // 114
  void (*set_connection_type)(void* ud, int type);                               // 115
  int (*max_players_for)(void* ud, int lan);                                     // 116
  int (*set_max_players)(void* ud, int players);                                 // 117
  // Failure text goes into the caller's error buffer, bounded by error_size, instead of being
  // fetched through a separate slot.
  int (*adopt_launch_handoff)(void* ud, const char* record_text, char* error,
                              int error_size);                                   // 118
  void (*unused_119)(void);
  void (*lobbies_first_view_a)(void* ud, int one);                               // 120
  int (*get_relay_address)(void* ud, char* buf, int size);                       // 121
  void (*set_local_ready)(void* ud, int ready);                                  // 122
  int (*relay_via_host)(void* ud);                                               // 123
  void (*lobbies_first_view_b)(void* ud, int one);                               // 124
};
// One data pointer and 124 function pointers make 125 equal entries, or 1000 bytes where pointers
// have 8. Arrays count by their length.
static_assert(sizeof(MxuNetService) == sizeof(void*) * 125, "user data and 124 slots");
// Checks a position inside the table as well, because an entry dropped early and another added
// near the end would leave the total size unchanged.
static_assert(offsetof(MxuNetService, max_players_for) == sizeof(void*) * 116);
static_assert(offsetof(MxuNetService, lobbies_first_view_b) == sizeof(void*) * 124);
