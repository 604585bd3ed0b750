// FakeNet: a whole netplay service in process, for tests and the demo host.
// It answers every slot of MxuNetService from a small model of a lobby
// server (lobbies online and on the LAN, players online, both chats, a room
// with seats and spectators, automatch, sign-in, match start and launch),
// advances on pump by its owner's clock, logs every call and lets a test
// script any slot's answer or take slots away. It opens no socket.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "launcher/net/mxu_net_service.h"

class FakeNet {
 public:
  struct Lobby {
    std::string id;  // "lan:<address>:<port>" for LAN rooms
    std::string name;
    std::string password;
    int players = 1;
    int max_players = 2;
    int kind = 0;
    std::string flag = "us";
    int spectators_allowed = 0, spectator_max = 0, spectators = 0;
    int latency_ms = 40, latency_estimated = 0;
    std::string host = "Host";
  };
  struct Player {
    std::string name, account_id, flag = "us", lobby_name;
    int in_lobby = 0, hosting = 0;
  };
  struct Member {
    std::string name, account_id, flag = "us", needed_files;
    int ready = 0, is_host = 0, latency_ms = 30, is_you = 0, missing_mods = 0, missing_files = 0, uses_mods = 0;
    int bios_known = 0, has_scph_dump = 0, uses_openbios = 0;
    int memcard_capable = 0, has_memcard = 0, memcard_offered = 0;
  };

  FakeNet();

  // The table, user data pointing here; copied, so a test can change it.
  MxuNetService table() const;
  // The table with the named slots NULL.
  MxuNetService without(std::initializer_list<const char*> slots) const;
  // An all-NULL table (user data set).
  MxuNetService empty_table() const;
  // Slot number of a name, 0 when unknown.
  static int slot_of(const char* name);

  // The clock pump reads (seconds); the default is the fake's own, moved
  // with advance().
  std::function<double()> clock;
  void advance(double seconds) { now_ += seconds; }

  // Every call as "name" or "name(args)", in order.
  std::vector<std::string> log;
  // Calls of one slot name.
  int calls(const char* name) const;
  // The log entries whose name is in the list, joined by ' ' (for call orders).
  std::string order(std::initializer_list<const char*> names) const;

  // Scripted answers: an int slot answers this instead of the model.
  std::map<std::string, int> int_answer;
  // A text slot answers this (borrowed texts) instead of the model.
  std::map<std::string, std::string> text_answer;

  // ---- the model (public so tests arrange it) ----
  std::string lobby_url = "wss://lobby.example.test/v1";
  std::string default_player_name = "Guest";
  std::string player_name;
  double connect_seconds = 0.5;  // connect completes after this long (pumped)
  bool server_reachable = true;
  bool connected = false, connecting = false;
  double connect_started = 0;
  int network_mode = 0;
  std::vector<Lobby> server_lobbies;  // what refresh brings
  std::vector<Lobby> lobbies;         // what the list shows
  std::vector<Player> online;
  std::vector<MxuChatLine> server_chat, lobby_chat;
  int chat_serial = 0;
  std::vector<MxuNetAdapter> adapters;
  std::string local_ip = "192.168.1.20", public_ip = "203.0.113.7", relay_address = "relay.example.test:3478";
  int relay_via_host = 0;
  std::string last_error;
  std::string automatch_error;

  // The room.
  bool in_room = false, hosting = false;
  int room_players = 2, room_spectators = 0, room_kind = 0, kind_supported = 1;
  int allow_spectators = 0, memcard_share = 0, seat_change_allowed = 1;
  std::vector<Member> seats;       // room_players entries; empty name = free
  std::vector<Member> spectators;  // room_spectators entries
  std::vector<MxuMemberMods> member_mods;
  int swap_state = 0;  // this machine's request: 1 waiting, -1 declined, 2 answered
  int swap_target = -1;
  double swap_answer_at = 0;
  bool swap_accepts = true;
  std::string incoming_swap_name;  // a request waiting for this machine
  int incoming_swap_seat = -1;
  int local_ready = 0;
  int start_option = 0;

  // Match start and launch.
  double launch_seconds = 0.2;
  double launch_at = -1;
  bool launch_waiting = false;
  MxuLaunchRecord record{};
  uint32_t session = 1000;
  int acks = 0;

  // Automatch.
  struct Queue {
    std::string id, label, description, release;
  };
  std::vector<Queue> queues;
  int automatch_available = 1;
  int automatch_state = 0;  // 0 idle, 1 queued, 2 offered, 3 accepted
  double queued_at = 0, offer_at = 0, offer_ends = 0;
  double offer_after = 3, offer_window = 10;
  int waiting_others = 1;
  MxuMatchOffer offer{};

  // Sign-in.
  int sign_in_available = 1;
  int sign_in_state = 0;
  double sign_in_done_at = 0;
  double sign_in_seconds = 1;
  bool sign_in_fails = false;
  std::string sign_in_error;
  std::string signed_in_name = "Ada", signed_in_handle = "ada";
  std::vector<std::string> rejected_names;

  // Match settings.
  int input_delay = 4, delay_locked = 0, input_prediction = 8, prediction_locked = 0, rollback = 1, multitap = 0;
  struct ConnectionType {
    std::string name;
    int type;
  };
  std::vector<ConnectionType> connection_types;
  int connection_type = 0;
  int max_online = 4, max_lan = 2;

  // What the launcher handed in.
  std::string block_list, last_report, handoff_text;
  int first_view_a = 0, first_view_b = 0;

  // Seats helpers.
  int your_seat() const;
  // Puts a member in the first free seat (-1 when full).
  int seat_member(const Member& m);

  // Moves the model on to the clock's time (what pump does).
  void step();
  double now() const { return clock ? clock() : now_; }
  // Adds a chat line from someone else.
  void say(std::vector<MxuChatLine>* chat, const char* name, const char* text, int system = 0);
  // Sets the error code the service reports next.
  void raise(const char* code) { last_error = code; }

  // Trampolines reach the model through these (public for the table code).
  void note(const std::string& entry) { log.push_back(entry); }
  bool scripted(const char* slot, int* out) const;
  const char* scripted_text(const char* slot) const;

 private:
  double now_ = 0;
  mutable std::string text_out_;
  friend struct FakeNetSlots;
};
