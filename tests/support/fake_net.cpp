// FakeNet's model and its 124 slots.
//
// Sections: names and table; the model's clock; slots (server, lobbies,
// room, match, automatch, sign-in, settings, the rest).
#include "tests/support/fake_net.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Slot names in table order; "" for reserved slots.
const char* const kSlotNames[125] = {
    "user_data", "get_lobby_url", "set_lobby_url", "connect", "is_connected", "pump", "set_player_name",
    "get_default_player_name", "refresh_lobbies", "lobby_count", "get_lobby", "get_local_ip", "get_public_ip",
    "create_lobby", "join_lobby", "leave_lobby", "in_lobby", "is_host", "member_count", "get_member", "move_member",
    "", "", "set_start_option", "start_match", "launch_ready", "ack_launch", "get_launch_record", "get_adapter",
    "kick_member", "last_error_code", "clear_error", "get_input_delay", "set_input_delay", "get_delay_locked", "",
    "room_max_players", "get_prediction_locked", "", "get_rollback", "set_rollback", "get_input_prediction",
    "set_input_prediction", "get_multitap_analog", "set_multitap_analog", "is_connecting", "", "", "", "", "", "", "",
    "lobby_kind_supported", "get_lobby_kind", "set_lobby_kind", "", "member_mods_count", "get_member_mods",
    "start_option_query", "", "", "", "", "request_seat", "request_seat_swap", "get_swap_request",
    "answer_swap_request", "swap_request_state", "clear_swap_state", "get_allow_spectators", "set_allow_spectators",
    "room_has_spectators", "spectator_capacity", "", "", "first_spectator_seat", "set_memcard_offer", "memcard_share",
    "set_memcard_share", "lobby_chat_send", "lobby_chat_count", "lobby_chat_get", "seat_change_allowed",
    "online_player_count", "get_online_player", "server_chat_send", "server_chat_count", "server_chat_get",
    "is_name_rejected", "sign_in_available", "begin_sign_in", "sign_in_state", "get_signed_in_name",
    "get_signed_in_handle", "get_sign_in_error", "sign_out", "set_display_name", "report_message", "set_block_list",
    "set_network_mode", "automatch_available", "automatch_queue_count", "get_automatch_queue", "join_automatch",
    "leave_automatch", "automatch_state", "automatch_seconds", "automatch_info", "get_match_offer",
    "answer_match_offer", "get_automatch_error", "connection_type_count", "get_connection_type_name",
    "get_connection_type", "set_connection_type", "max_players_for", "set_max_players", "adopt_launch_handoff", "",
    "lobbies_first_view_a", "get_relay_address", "set_local_ready", "relay_via_host", "lobbies_first_view_b"};

// Fits a string into a fixed char field of the service's structs: the array size is deduced,
// longer text is cut to N - 1 characters and the result is terminated.
template <size_t N>
void put(char (&dst)[N], const std::string& s) {
  snprintf(dst, N, "%s", s.c_str());
}

// The two overloads build the argument part of log entries. A null string is logged as "(null)",
// which keeps it apart from an empty one.
std::string arg(int v) { return std::to_string(v); }
std::string arg(const char* s) { return s ? s : "(null)"; }

}  // namespace

// Seeds what a server would offer. These are the server's lobbies; the launcher sees none of them
// until refresh_lobbies copies the ones it may list. The "lan:" at the start of an id is what
// marks a LAN lobby for refresh_lobbies and join_lobby.
FakeNet::FakeNet() {
  server_lobbies = {{"a1b2c3", "Friday Night", "", 1, 2, 0, "de", 1, 2, 0, 35, 0, "Berta"},
                    {"d4e5f6", "Locked Room", "secret", 1, 4, 0, "jp", 0, 0, 0, 120, 1, "Kenji"},
                    {"lan:192.168.1.30:7777", "Den", "", 1, 2, 0, "us", 0, 0, 0, 2, 0, "Sam"}};
  // You are not in this list: get_online_player adds the local player after these three.
  online = {{"Berta", "acc-berta", "de", "Friday Night", 1, 1}, {"Kenji", "acc-kenji", "jp", "Locked Room", 1, 1},
            {"Lou", "acc-lou", "fr", "", 0, 0}};
  // One local serves for both adapters, as push_back copies it. The order counts, because
  // create_lobby reports the first adapter's address as the one in use.
  MxuNetAdapter a{};
  put(a.address, "192.168.1.20");
  put(a.label, "Ethernet");
  adapters.push_back(a);
  put(a.address, "10.8.0.2");
  put(a.label, "VPN");
  adapters.push_back(a);
  queues = {{"ranked", "Ranked", "One match against anyone near your level", "1.0"}};
  connection_types = {{"Auto", 0}, {"Direct", 1}, {"Relay", 2}};
}

// Gives the position in the table, or 0 when the name is unknown. Entry 0 is user_data and is
// never returned as a match, which leaves 0 free as the failure value. Reserved entries have empty
// names and are skipped.
int FakeNet::slot_of(const char* name) {
  for (int i = 1; i < 125; i++)
    if (*kSlotNames[i] && !strcmp(kSlotNames[i], name)) return i;
  return 0;
}

// Counts entries that are the bare name or the name with arguments: "get_lobby" counts
// "get_lobby(2)" but not "get_lobby_url".
int FakeNet::calls(const char* name) const {
  int n = 0;
  const size_t len = strlen(name);
  for (const auto& e : log)
    if (!e.compare(0, len, name) && (e.size() == len || e[len] == '(')) n++;
  return n;
}

// Returns the logged calls of the named slots, in call order and with their arguments, joined by
// spaces. A log of "connect", "pump", "get_lobby(0)" asked for connect and get_lobby gives
// "connect get_lobby(0)". Names are compared up to the bracket, so a longer slot name does not
// match.
std::string FakeNet::order(std::initializer_list<const char*> names) const {
  std::string out;
  for (const auto& e : log) {
    const std::string head = e.substr(0, e.find('('));
    for (const char* n : names)
      if (head == n) {
        if (!out.empty()) out += ' ';
        out += e;
      }
  }
  return out;
}

// Looks for a test's fixed answer to an int slot. Without one it returns false and leaves out
// alone, so out must not be read then.
bool FakeNet::scripted(const char* slot, int* out) const {
  auto it = int_answer.find(slot);
  if (it == int_answer.end()) return false;
  *out = it->second;
  return true;
}

// The pointer goes into text_answer and lasts until that entry is changed or erased, which
// clear_error does for last_error_code.
const char* FakeNet::scripted_text(const char* slot) const {
  auto it = text_answer.find(slot);
  return it == text_answer.end() ? nullptr : it->second.c_str();
}

// Seats are numbered with the players first and the spectators after them. In a room for 2
// players, being the second spectator gives 2 + 1 = 3. -1 means you hold no seat.
int FakeNet::your_seat() const {
  for (size_t i = 0; i < seats.size(); i++)
    if (seats[i].is_you) return (int)i;
  for (size_t i = 0; i < spectators.size(); i++)
    if (spectators[i].is_you) return room_players + (int)i;
  return -1;
}

// An empty name marks a free seat. The first free one is taken and its index returned; -1 means
// the room is full, and spectator places are not tried.
int FakeNet::seat_member(const Member& m) {
  for (size_t i = 0; i < seats.size(); i++)
    if (seats[i].name.empty()) {
      seats[i] = m;
      return (int)i;
    }
  return -1;
}

// Appends a line to either chat. Both chats draw on one serial counter, so serials rise across the
// two. The message id is built before the increment and therefore uses chat_serial + 1: after
// serial 4 comes "m5" with serial 5.
void FakeNet::say(std::vector<MxuChatLine>* chat, const char* name, const char* text, int system) {
  MxuChatLine l{};
  put(l.name, name);
  put(l.text, text);
  put(l.account_id, std::string("acc-") + name);
  put(l.message_id, "m" + std::to_string(chat_serial + 1));
  l.system = system;
  l.serial = ++chat_serial;
  chat->push_back(l);
}

// ---- the model's clock ---------------------------------------------------------------------------

void FakeNet::step() {
  // The time is read once so that the blocks below agree on it. Slots set a state and a due time;
  // this function carries out what has fallen due, normally from pump. Several blocks may act in
  // one call, and their order lets a fresh match offer get its countdown at once.
  const double t = now();
  if (connecting && t - connect_started >= connect_seconds) {
    connecting = false;
    // The attempt ends after connect_seconds either way, and server_reachable decides how. A
    // failure shows up as an error code next to is_connected being 0.
    connected = server_reachable;
    if (!connected) raise("connect_timeout_ice");
  }
  // State 1 is a sign-in under way, 2 signed in, 3 failed. The default text is used only if
  // sign_in_error is empty, so a test can put its own reason there after begin_sign_in, which
  // clears it.
  if (sign_in_state == 1 && t >= sign_in_done_at) {
    sign_in_state = sign_in_fails ? 3 : 2;
    if (sign_in_fails && sign_in_error.empty()) sign_in_error = "The browser sign-in was cancelled.";
  }
  // State 1 is waiting in the queue, 2 an offer open for an answer, 3 an offer accepted. The end
  // of the offer is counted from the step that makes it, not from offer_at, so a late pump still
  // gives the full window.
  if (automatch_state == 1 && t >= offer_at) {
    automatch_state = 2;
    offer_ends = t + offer_window;
    put(offer.name, "Rival");
    put(offer.handle, "rival");
    put(offer.flag, "br");
    put(offer.queue, "Ranked");
    offer.latency_ms = 80;
  }
  if (automatch_state == 2) {
    // Rounded up, so 0.2 seconds left still reads 1 and the count reaches 0 only when the window
    // has run out.
    offer.seconds_left = (int)std::ceil(offer_ends - t);
    if (offer.seconds_left <= 0) {
      // Letting the offer run out has the same result as declining it in answer_match_offer: back
      // to state 0 with the cooldown error.
      automatch_state = 0;
      automatch_error = "Cooldown For Declining";
      raise("cooldown");
    }
  }
  // In state 3 offer_ends has a second meaning: answer_match_offer sets it to one second after the
  // acceptance, the moment the match room opens.
  if (automatch_state == 3 && t >= offer_ends) {
    automatch_state = 0;
    in_room = true;
    // The rival takes seat 0 as host and is ready; you sit in seat 1 as a guest. start_match
    // therefore answers "not_host" here.
    hosting = false;
    seats.assign(2, Member{});
    Member rival;
    rival.name = "Rival";
    rival.is_host = 1;
    rival.ready = 1;
    seats[0] = rival;
    Member you;
    // Falls back to the default name, because an empty name would make the seat count as free.
    you.name = player_name.empty() ? default_player_name : player_name;
    you.is_you = 1;
    seats[1] = you;
  }
  if (swap_state == 1 && t >= swap_answer_at) {
    if (swap_accepts) {
      const int mine = your_seat();
      // Only player seats are exchanged. your_seat can return -1 or a spectator number past the
      // end of seats, and swap_target may no longer fit the room, so both are checked before
      // indexing.
      if (mine >= 0 && mine < (int)seats.size() && swap_target >= 0 && swap_target < (int)seats.size())
        std::swap(seats[mine], seats[swap_target]);
      swap_state = 2;
    } else {
      // -1 reports a refusal. This and the accepted state 2 stay until clear_swap_state, a new
      // request or a newly opened room resets them.
      swap_state = -1;
    }
  }
  if (launch_at >= 0 && t >= launch_at) {
    // A negative launch_at means that no launch is pending; resetting it makes each start_match
    // fire once. From here launch_ready reports the launch until ack_launch.
    launch_at = -1;
    launch_waiting = true;
    memset(&record, 0, sizeof record);
    record.valid = 1;
    record.slot = your_seat();
    // Increased first, so each launch carries a session number one higher than the last.
    record.session = ++session;
    // Fills both arrays with bytes that depend on their index: 1, 8, 15 and so on in the first,
    // 255, 254, 253 in the second. A copy that is shifted, cut short or mixed up between the two
    // then differs from the original. The cast wraps values above 255.
    for (size_t i = 0; i < sizeof record.service_a; i++) record.service_a[i] = (uint8_t)(i * 7 + 1);
    for (size_t i = 0; i < sizeof record.service_b; i++) record.service_b[i] = (uint8_t)(255 - i);
  }
}

// ---- slots ------------------------------------------------------------------------------------------

struct FakeNetSlots {
  // Recovers the model from the table's user_data, which empty_table sets. The slots follow one
  // pattern: log the call, then give the test's scripted answer if there is one, else act on the
  // model. Slots without a result have nothing to script and act directly.
  static FakeNet* F(void* ud) { return static_cast<FakeNet*>(ud); }

  // An int slot: the scripted answer when there is one, else the model's.
  template <typename Fn>
  static int answer(FakeNet* f, const char* slot, Fn model) {
    int v;
    // A scripted answer skips the model function entirely: nothing in the model changes and output
    // structs and buffers stay unfilled. A test that scripts a success for a getter must not
    // expect data with it.
    if (f->scripted(slot, &v)) return v;
    return model();
  }
  static const char* text(FakeNet* f, const char* slot, const std::string& model) {
    const char* s = f->scripted_text(slot);
    if (s) return s;
    // Callers may pass a temporary, so the text is copied into the object to keep the returned
    // pointer valid. The buffer is shared: the next text slot answered from the model overwrites
    // it, so a caller has to copy what it wants to keep.
    f->text_out_ = model;
    return f->text_out_.c_str();
  }

  // Server.
  static const char* get_lobby_url(void* ud) {
    FakeNet* f = F(ud);
    f->note("get_lobby_url");
    return text(f, "get_lobby_url", f->lobby_url);
  }
  static void set_lobby_url(void* ud, const char* url) {
    F(ud)->note("set_lobby_url(" + arg(url) + ")");
    F(ud)->lobby_url = arg(url);
    // A new address drops the connection, so the launcher has to call connect again.
    F(ud)->connected = false;
  }
  static void connect(void* ud) {
    FakeNet* f = F(ud);
    f->note("connect");
    // Repeated calls while connecting must not restart the clock, or a caller that keeps asking
    // would never get connected.
    if (f->connected || f->connecting) return;
    f->connecting = true;
    f->connect_started = f->now();
  }
  static int is_connected(void* ud) {
    F(ud)->note("is_connected");
    return answer(F(ud), "is_connected", [&] { return F(ud)->connected ? 1 : 0; });
  }
  static int is_connecting(void* ud) {
    F(ud)->note("is_connecting");
    return answer(F(ud), "is_connecting", [&] { return F(ud)->connecting ? 1 : 0; });
  }
  static void pump(void* ud) {
    F(ud)->note("pump");
    // This is how time passes for the launcher: due connections, sign-ins, offers, swaps and
    // launches are carried out here. Without pumping, is_connecting stays 1 however long it takes.
    F(ud)->step();
  }
  static void set_player_name(void* ud, const char* name) {
    F(ud)->note("set_player_name(" + arg(name) + ")");
    F(ud)->player_name = arg(name);
  }
  static const char* get_default_player_name(void* ud) {
    F(ud)->note("get_default_player_name");
    return text(F(ud), "get_default_player_name", F(ud)->default_player_name);
  }
  static void set_network_mode(void* ud, int mode) {
    F(ud)->note("set_network_mode(" + arg(mode) + ")");
    F(ud)->network_mode = mode;
  }
  static void refresh_lobbies(void* ud) {
    FakeNet* f = F(ud);
    f->note("refresh_lobbies");
    // The list is rebuilt from the server's, so a lobby created or removed there appears or
    // vanishes at the next refresh, not before.
    f->lobbies.clear();
    for (const auto& l : f->server_lobbies) {
      const bool lan = l.id.rfind("lan:", 0) == 0;
      // LAN lobbies need network mode 1 and no server; the others need a connection. With the
      // seeds, mode 1 while offline lists "Den" alone, mode 0 while connected lists the other two,
      // and mode 1 while connected lists all three.
      if (lan ? f->network_mode == 1 : f->connected) f->lobbies.push_back(l);
    }
  }
  static const char* last_error_code(void* ud) {
    F(ud)->note("last_error_code");
    return text(F(ud), "last_error_code", F(ud)->last_error);
  }
  static void clear_error(void* ud) {
    F(ud)->note("clear_error");
    F(ud)->last_error.clear();
    // A scripted code has to go too, since it takes precedence over last_error and would keep
    // coming back after the clear.
    F(ud)->text_answer.erase("last_error_code");
  }
  static int get_adapter(void* ud, int index, MxuNetAdapter* out) {
    FakeNet* f = F(ud);
    f->note("get_adapter(" + arg(index) + ")");
    return answer(f, "get_adapter", [&] {
      // Index 0 up to the last adapter gives 1. A caller can therefore count upwards until the
      // answer is 0; there is no separate count slot.
      if (index < 0 || index >= (int)f->adapters.size()) return 0;
      *out = f->adapters[index];
      return 1;
    });
  }
  static int get_local_ip(void* ud, char* buf, int size) {
    FakeNet* f = F(ud);
    f->note("get_local_ip");
    return answer(f, "get_local_ip", [&] {
      // The buffer is written even for an unknown address: it then holds an empty string and the
      // answer is 0. snprintf keeps within size. The public and relay address slots work the same
      // way.
      snprintf(buf, size, "%s", f->local_ip.c_str());
      return f->local_ip.empty() ? 0 : 1;
    });
  }
  static int get_public_ip(void* ud, char* buf, int size) {
    FakeNet* f = F(ud);
    f->note("get_public_ip");
    return answer(f, "get_public_ip", [&] {
      snprintf(buf, size, "%s", f->public_ip.c_str());
      return f->public_ip.empty() ? 0 : 1;
    });
  }
  static int get_relay_address(void* ud, char* buf, int size) {
    FakeNet* f = F(ud);
    f->note("get_relay_address");
    return answer(f, "get_relay_address", [&] {
      snprintf(buf, size, "%s", f->relay_address.c_str());
      return f->relay_address.empty() ? 0 : 1;
    });
  }
  static int relay_via_host(void* ud) {
    F(ud)->note("relay_via_host");
    return answer(F(ud), "relay_via_host", [&] { return F(ud)->relay_via_host; });
  }

  // Lobbies.
  static int lobby_count(void* ud) {
    F(ud)->note("lobby_count");
    // Counts the result of the last refresh, not the server's own list.
    return answer(F(ud), "lobby_count", [&] { return (int)F(ud)->lobbies.size(); });
  }
  static int get_lobby(void* ud, int index, MxuLobbyEntry* out) {
    FakeNet* f = F(ud);
    f->note("get_lobby(" + arg(index) + ")");
    return answer(f, "get_lobby", [&] {
      if (index < 0 || index >= (int)f->lobbies.size()) return 0;
      const FakeNet::Lobby& l = f->lobbies[index];
      put(out->id, l.id);
      put(out->name, l.name);
      put(out->flag, l.flag);
      out->players = l.players;
      out->max_players = l.max_players;
      // Tells only whether a password is set; the password itself is not handed out. The real
      // comparison happens in join_lobby.
      out->locked = !l.password.empty();
      out->latency_ms = l.latency_ms;
      out->latency_estimated = l.latency_estimated;
      out->kind = l.kind;
      out->spectators_allowed = l.spectators_allowed;
      out->spectator_max = l.spectator_max;
      out->spectators = l.spectators;
      return 1;
    });
  }
  static int online_player_count(void* ud) {
    F(ud)->note("online_player_count");
    // One more than the list, for yourself, and 0 while offline. With the three seeded players the
    // count is 4.
    return answer(F(ud), "online_player_count",
                  [&] { return F(ud)->connected ? (int)F(ud)->online.size() + 1 : 0; });
  }
  static int get_online_player(void* ud, int index, MxuOnlinePlayer* out) {
    FakeNet* f = F(ud);
    f->note("get_online_player(" + arg(index) + ")");
    return answer(f, "get_online_player", [&] {
      // The upper test is > and not >=, because the index equal to the list's size is valid and
      // means you. With three seeded players, 0 to 2 come from the list, 3 is you and 4 gives 0.
      if (!f->connected || index < 0 || index > (int)f->online.size()) return 0;
      if (index == (int)f->online.size()) {
        put(out->name, f->player_name);
        put(out->account_id, "acc-you");
        put(out->flag, "us");
        out->is_you = 1;
        // Your own lobby state is taken from the room you are in now, while the other players have
        // fixed values.
        out->in_lobby = f->in_room;
        out->hosting = f->in_room && f->hosting;
        return 1;
      }
      const FakeNet::Player& p = f->online[index];
      put(out->name, p.name);
      put(out->account_id, p.account_id);
      put(out->flag, p.flag);
      put(out->lobby_name, p.lobby_name);
      out->in_lobby = p.in_lobby;
      out->hosting = p.hosting;
      return 1;
    });
  }
  // Shared by both chats, with the slot's name passed in for the log and the scripted answers. 0
  // means sent and 1 refused. A null text is logged as "(null)" but sent as an empty line.
  static int chat_send(FakeNet* f, std::vector<MxuChatLine>* chat, const char* slot, const char* t) {
    f->note(std::string(slot) + "(" + arg(t) + ")");
    return answer(f, slot, [&] {
      // Only the server chat needs the connection; the lobby chat also works in a LAN room without
      // one.
      if (!f->connected && chat == &f->server_chat) return 1;
      f->say(chat, f->player_name.c_str(), t ? t : "");
      // say appends at the back, so this marks the line just added as your own.
      chat->back().own = 1;
      return 0;
    });
  }
  static int chat_get(FakeNet* f, std::vector<MxuChatLine>* chat, const char* slot, int index, MxuChatLine* out) {
    f->note(std::string(slot) + "(" + arg(index) + ")");
    return answer(f, slot, [&] {
      if (index < 0 || index >= (int)chat->size()) return 0;
      *out = (*chat)[index];
      return 1;
    });
  }
  static int server_chat_send(void* ud, const char* t) { return chat_send(F(ud), &F(ud)->server_chat, "server_chat_send", t); }
  static int server_chat_count(void* ud) {
    F(ud)->note("server_chat_count");
    return answer(F(ud), "server_chat_count", [&] { return (int)F(ud)->server_chat.size(); });
  }
  static int server_chat_get(void* ud, int i, MxuChatLine* out) {
    return chat_get(F(ud), &F(ud)->server_chat, "server_chat_get", i, out);
  }
  static int lobby_chat_send(void* ud, const char* t) { return chat_send(F(ud), &F(ud)->lobby_chat, "lobby_chat_send", t); }
  static int lobby_chat_count(void* ud) {
    F(ud)->note("lobby_chat_count");
    return answer(F(ud), "lobby_chat_count", [&] { return (int)F(ud)->lobby_chat.size(); });
  }
  static int lobby_chat_get(void* ud, int i, MxuChatLine* out) {
    return chat_get(F(ud), &F(ud)->lobby_chat, "lobby_chat_get", i, out);
  }

  // Room.
  static void open_room(FakeNet* f, int players, bool host) {
    // Resets the room for create_lobby and join_lobby. room_spectators must be set before the
    // call, since the spectator places are sized from it. All seats start with empty names, that
    // is free, and the caller then puts the members in.
    f->in_room = true;
    f->hosting = host;
    f->room_players = players;
    f->seats.assign(players, FakeNet::Member{});
    f->spectators.assign(f->room_spectators, FakeNet::Member{});
    f->lobby_chat.clear();
    // Forgets a swap asked for in an earlier room, whose seat number would have no meaning here.
    f->swap_state = 0;
  }
  static int create_lobby(void* ud, const char* name, char* endpoint, const char* password, MxuLauncherSettings*,
                          int lan_only, int max_players) {
    FakeNet* f = F(ud);
    // The endpoint is logged before it is rewritten below, so the log shows what the caller asked
    // for.
    f->note("create_lobby(" + arg(name) + "," + arg(endpoint) + "," + arg(password) + "," + arg(lan_only) + "," +
            arg(max_players) + ")");
    return answer(f, "create_lobby", [&] {
      // A LAN room needs no server. The slot answers 0 on success, -1 when not connected and -4
      // for an unusable port.
      if (!lan_only && !f->connected) return -1;
      std::string ep = endpoint;
      const std::string port = ep.substr(ep.rfind(':') + 1);
      if (port.empty() || atoi(port.c_str()) <= 0) return -4;
      // The address actually used: the first adapter's.
      const std::string used = (f->adapters.empty() ? f->local_ip : std::string(f->adapters[0].address)) + ":" + port;
      snprintf(endpoint, 96, "%s", used.c_str());
      // Four spectator places, and only in an online room with spectators allowed. This has to
      // come before open_room.
      f->room_spectators = f->allow_spectators && !lan_only ? 4 : 0;
      // The size is kept between 2 and 8: a request for 1 gives 2 and one for 12 gives 8.
      open_room(f, max_players < 2 ? 2 : max_players > 8 ? 8 : max_players, true);
      FakeNet::Member you;
      you.name = f->player_name;
      you.is_host = 1;
      you.is_you = 1;
      // Readiness may have been set before the room existed, so the remembered value is carried
      // into the new seat.
      you.ready = f->local_ready;
      f->seats[0] = you;
      FakeNet::Lobby l;
      l.id = lan_only ? "lan:" + used : "room-" + std::to_string(f->session);
      l.name = arg(name);
      l.password = password ? password : "";
      l.max_players = f->room_players;
      l.host = f->player_name;
      // Goes to the server's list, so your own room shows up in the browser after the next
      // refresh.
      f->server_lobbies.push_back(l);
      return 0;
    });
  }
  static int join_lobby(void* ud, const char* id, const char* password, const char* bind) {
    FakeNet* f = F(ud);
    // The bind address is logged and has no other effect.
    f->note("join_lobby(" + arg(id) + "," + arg(password) + "," + arg(bind) + ")");
    return answer(f, "join_lobby", [&] {
      const std::string want = arg(id);
      for (const auto& l : f->server_lobbies) {
        if (l.id != want) continue;
        // A null password becomes "(null)" and is compared like any other text, so it normally
        // fails with -2. The room state is untouched on this path, because open_room has not run
        // yet.
        if (!l.password.empty() && l.password != arg(password)) return -2;
        f->room_spectators = l.spectators_allowed ? l.spectator_max : 0;
        // At least two seats, so that there is room for you beside the host.
        open_room(f, l.max_players < 2 ? 2 : l.max_players, false);
        FakeNet::Member host;
        host.name = l.host;
        host.is_host = 1;
        host.ready = 1;
        // The host must be seated first: seat_member takes the first free seat, which puts you in
        // seat 1. Other players the lobby entry may count are not given seats.
        f->seats[0] = host;
        FakeNet::Member you;
        you.name = f->player_name;
        you.is_you = 1;
        you.ready = f->local_ready;
        f->seat_member(you);
        return 0;
      }
      // The lobby was not found: -3 for a LAN id and -1 for an online one.
      return want.rfind("lan:", 0) == 0 ? -3 : -1;
    });
  }
  static void leave_lobby(void* ud) {
    F(ud)->note("leave_lobby");
    // Empties the room. The lobby's entry stays in server_lobbies, and local_ready is kept for the
    // next room.
    F(ud)->in_room = false;
    F(ud)->hosting = false;
    F(ud)->seats.clear();
    F(ud)->spectators.clear();
  }
  static int in_lobby(void* ud) {
    F(ud)->note("in_lobby");
    return answer(F(ud), "in_lobby", [&] { return F(ud)->in_room ? 1 : 0; });
  }
  static int is_host(void* ud) {
    F(ud)->note("is_host");
    return answer(F(ud), "is_host", [&] { return F(ud)->in_room && F(ud)->hosting ? 1 : 0; });
  }
  static int member_count(void* ud) {
    F(ud)->note("member_count");
    // Counts places rather than people: a room for 2 with 2 spectator places gives 4 even if you
    // are alone. get_member accepts the same range of indices.
    return answer(F(ud), "member_count",
                  [&] { return F(ud)->in_room ? (int)(F(ud)->seats.size() + F(ud)->spectators.size()) : 0; });
  }
  static int get_member(void* ud, int index, MxuLobbyMember* out) {
    FakeNet* f = F(ud);
    f->note("get_member(" + arg(index) + ")");
    return answer(f, "get_member", [&] {
      const int n = (int)f->seats.size();
      if (!f->in_room || index < 0 || index >= n + (int)f->spectators.size()) return 0;
      // Indices past the player seats continue into the spectators. In a room for 2, index 3 is
      // spectators[1]. A free place is still returned with 1; its empty name tells the caller that
      // nobody sits there.
      const FakeNet::Member& m = index < n ? f->seats[index] : f->spectators[index - n];
      out->seat = index;
      put(out->name, m.name);
      put(out->account_id, m.account_id);
      put(out->flag, m.flag);
      put(out->needed_files, m.needed_files);
      out->ready = m.ready;
      out->is_host = m.is_host;
      out->latency_ms = m.latency_ms;
      out->is_you = m.is_you;
      out->is_spectator = index >= n;
      out->uses_mods = m.uses_mods;
      out->missing_mods = m.missing_mods;
      out->missing_files = m.missing_files;
      out->bios_known = m.bios_known;
      out->has_scph_dump = m.has_scph_dump;
      out->uses_openbios = m.uses_openbios;
      out->memcard_capable = m.memcard_capable;
      out->has_memcard = m.has_memcard;
      out->memcard_offered = m.memcard_offered;
      return 1;
    });
  }
  // Turns a seat number into its place, players first and then spectators, or null when out of
  // range, which includes the -1 of your_seat. The pointer lasts only until the room is opened
  // anew or left.
  static FakeNet::Member* seat_ref(FakeNet* f, int seat) {
    const int n = (int)f->seats.size();
    if (seat >= 0 && seat < n) return &f->seats[seat];
    if (seat >= n && seat < n + (int)f->spectators.size()) return &f->spectators[seat - n];
    return nullptr;
  }
  static int move_member(void* ud, int from, int to) {
    FakeNet* f = F(ud);
    f->note("move_member(" + arg(from) + "," + arg(to) + ")");
    return answer(f, "move_member", [&] {
      FakeNet::Member* a = seat_ref(f, from);
      FakeNet::Member* b = seat_ref(f, to);
      // Only the host may move members. A swap serves both cases: moving to a free seat leaves a
      // free one behind, and an occupied seat trades places.
      if (!f->hosting || !a || !b) return -1;
      std::swap(*a, *b);
      return 0;
    });
  }
  static void kick_member(void* ud, int seat) {
    FakeNet* f = F(ud);
    f->note("kick_member(" + arg(seat) + ")");
    FakeNet::Member* m = seat_ref(f, seat);
    // The seat is emptied but not removed, so the other seat numbers stay the same. The call has
    // no effect for a guest, for a bad seat or for yourself.
    if (f->hosting && m && !m->is_you) *m = FakeNet::Member{};
  }
  static int room_max_players(void* ud) {
    F(ud)->note("room_max_players");
    return answer(F(ud), "room_max_players", [&] { return F(ud)->in_room ? F(ud)->room_players : 0; });
  }
  static int room_has_spectators(void* ud) {
    F(ud)->note("room_has_spectators");
    return answer(F(ud), "room_has_spectators", [&] { return F(ud)->spectators.empty() ? 0 : 1; });
  }
  static int spectator_capacity(void* ud) {
    F(ud)->note("spectator_capacity");
    return answer(F(ud), "spectator_capacity", [&] { return (int)F(ud)->spectators.size(); });
  }
  // Spectators start right after the player seats, so the answer is the number of those. 0 means
  // that the room has no spectator places. The argument is only logged.
  static int first_spectator_seat(void* ud, int zero) {
    F(ud)->note("first_spectator_seat(" + arg(zero) + ")");
    return answer(F(ud), "first_spectator_seat",
                  [&] { return F(ud)->spectators.empty() ? 0 : (int)F(ud)->seats.size(); });
  }
  static int request_seat(void* ud, int seat) {
    FakeNet* f = F(ud);
    f->note("request_seat(" + arg(seat) + ")");
    return answer(f, "request_seat", [&] {
      FakeNet::Member* to = seat_ref(f, seat);
      FakeNet::Member* from = seat_ref(f, f->your_seat());
      // Takes a free seat at once; an occupied one needs request_seat_swap. If you hold no seat,
      // from is null and the request fails.
      if (!to || !from || !to->name.empty()) return -1;
      std::swap(*to, *from);
      return 0;
    });
  }
  static int request_seat_swap(void* ud, int seat) {
    FakeNet* f = F(ud);
    f->note("request_seat_swap(" + arg(seat) + ")");
    return answer(f, "request_seat_swap", [&] {
      FakeNet::Member* to = seat_ref(f, seat);
      // The opposite condition to request_seat: the seat must be held by somebody else.
      if (!to || to->name.empty() || to->is_you) return -1;
      f->swap_state = 1;
      f->swap_target = seat;
      // The other player answers after one second. step then reads swap_accepts and moves
      // swap_state from 1 to 2 or -1.
      f->swap_answer_at = f->now() + 1;
      return 0;
    });
  }
  static int get_swap_request(void* ud, char* name, int size, int* seat) {
    FakeNet* f = F(ud);
    f->note("get_swap_request");
    return answer(f, "get_swap_request", [&] {
      // A non-empty name is what marks a waiting request. A test starts one by setting
      // incoming_swap_name and incoming_swap_seat.
      if (f->incoming_swap_name.empty()) return 0;
      snprintf(name, size, "%s", f->incoming_swap_name.c_str());
      if (seat) *seat = f->incoming_swap_seat;
      return 1;
    });
  }
  static void answer_swap_request(void* ud, int accept) {
    FakeNet* f = F(ud);
    f->note("answer_swap_request(" + arg(accept) + ")");
    if (accept) {
      FakeNet::Member* a = seat_ref(f, f->incoming_swap_seat);
      FakeNet::Member* b = seat_ref(f, f->your_seat());
      if (a && b) std::swap(*a, *b);
    }
    // The request is used up whether it was accepted or not, so get_swap_request goes back to 0.
    f->incoming_swap_name.clear();
    f->incoming_swap_seat = -1;
  }
  static int swap_request_state(void* ud) {
    F(ud)->note("swap_request_state");
    return answer(F(ud), "swap_request_state", [&] { return F(ud)->swap_state; });
  }
  static void clear_swap_state(void* ud) {
    F(ud)->note("clear_swap_state");
    F(ud)->swap_state = 0;
  }
  static int seat_change_allowed(void* ud) {
    F(ud)->note("seat_change_allowed");
    return answer(F(ud), "seat_change_allowed", [&] { return F(ud)->seat_change_allowed; });
  }
  static void set_local_ready(void* ud, int ready) {
    FakeNet* f = F(ud);
    // Logs changes only, unlike the other slots, so a caller that repeats the same value does not
    // fill the log and calls() counts real changes.
    if (f->local_ready != ready) f->note("set_local_ready(" + arg(ready) + ")");
    f->local_ready = ready;
    // Runs even when the value is unchanged, so a seat taken in the meantime picks up the current
    // state.
    FakeNet::Member* m = seat_ref(f, f->your_seat());
    if (m) m->ready = ready;
  }
  static int member_mods_count(void* ud) {
    F(ud)->note("member_mods_count");
    return answer(F(ud), "member_mods_count", [&] { return (int)F(ud)->member_mods.size(); });
  }
  static int get_member_mods(void* ud, int index, MxuMemberMods* out) {
    FakeNet* f = F(ud);
    f->note("get_member_mods(" + arg(index) + ")");
    return answer(f, "get_member_mods", [&] {
      if (index < 0 || index >= (int)f->member_mods.size()) return 0;
      *out = f->member_mods[index];
      return 1;
    });
  }
  static int lobby_kind_supported(void* ud) {
    F(ud)->note("lobby_kind_supported");
    return answer(F(ud), "lobby_kind_supported", [&] { return F(ud)->kind_supported; });
  }
  static int get_lobby_kind(void* ud) {
    F(ud)->note("get_lobby_kind");
    return answer(F(ud), "get_lobby_kind", [&] { return F(ud)->room_kind; });
  }
  static void set_lobby_kind(void* ud, int kind) {
    F(ud)->note("set_lobby_kind(" + arg(kind) + ")");
    F(ud)->room_kind = kind;
  }
  static int get_allow_spectators(void* ud) {
    F(ud)->note("get_allow_spectators");
    return answer(F(ud), "get_allow_spectators", [&] { return F(ud)->allow_spectators; });
  }
  static void set_allow_spectators(void* ud, int on) {
    F(ud)->note("set_allow_spectators(" + arg(on) + ")");
    F(ud)->allow_spectators = on;
  }
  static void set_memcard_offer(void* ud, int has, int offer) {
    FakeNet* f = F(ud);
    f->note("set_memcard_offer(" + arg(has) + "," + arg(offer) + ")");
    // -1 only reports the card; 0 or 1 changes the offer.
    FakeNet::Member* m = seat_ref(f, f->your_seat());
    // Without a seat there is nobody to attach the card to, so the report is dropped and not
    // remembered.
    if (!m) return;
    m->has_memcard = has;
    if (offer >= 0) m->memcard_offered = offer;
  }
  static int memcard_share(void* ud) {
    F(ud)->note("memcard_share");
    return answer(F(ud), "memcard_share", [&] { return F(ud)->memcard_share; });
  }
  static void set_memcard_share(void* ud, int on) {
    F(ud)->note("set_memcard_share(" + arg(on) + ")");
    F(ud)->memcard_share = on;
  }

  // Match.
  static void set_start_option(void* ud, int v) {
    F(ud)->note("set_start_option(" + arg(v) + ")");
    F(ud)->start_option = v;
  }
  static int start_option_query(void* ud) {
    F(ud)->note("start_option_query");
    // Fixed at 0 and not tied to start_option. A test that needs another value has to script it.
    return answer(F(ud), "start_option_query", [&] { return 0; });
  }
  static int start_match(void* ud, MxuLauncherSettings*) {
    FakeNet* f = F(ud);
    f->note("start_match");
    return answer(f, "start_match", [&] {
      // Not being in a room fails without an error code; the refusals below also raise one for
      // last_error_code. The checks run in order, so a lone host gets "need_players" before
      // readiness is looked at.
      if (!f->in_room) return -1;
      if (!f->hosting) {
        f->raise("not_host");
        return -1;
      }
      // Counts the occupied player seats; spectators do not matter. The host is not required to be
      // ready, so an unready host with one ready guest gives seated 2 and unready 0, and the match
      // starts.
      int seated = 0, unready = 0;
      for (const auto& m : f->seats)
        if (!m.name.empty()) {
          seated++;
          unready += !m.ready && !m.is_host;
        }
      if (seated < 2) {
        f->raise("need_players");
        return -1;
      }
      if (unready) {
        f->raise("peer_not_ready");
        return -1;
      }
      // Only sets the due time. step fills in the launch record once launch_seconds have passed,
      // so the launcher must keep pumping after a 0 here.
      f->launch_at = f->now() + f->launch_seconds;
      return 0;
    });
  }
  static int launch_ready(void* ud) {
    F(ud)->note("launch_ready");
    // Stays 1 over repeated calls until ack_launch.
    return answer(F(ud), "launch_ready", [&] { return F(ud)->launch_waiting ? 1 : 0; });
  }
  static void ack_launch(void* ud) {
    F(ud)->note("ack_launch");
    // After this get_launch_record answers 0, so the record has to be fetched before the launch is
    // acknowledged. acks lets a test check how often that was done.
    F(ud)->launch_waiting = false;
    F(ud)->acks++;
  }
  static int get_launch_record(void* ud, MxuLaunchRecord* out) {
    FakeNet* f = F(ud);
    f->note("get_launch_record");
    return answer(f, "get_launch_record", [&] {
      if (!f->launch_waiting) return 0;
      *out = f->record;
      return 1;
    });
  }
  static int adopt_launch_handoff(void* ud, const char* t, char* error, int size) {
    FakeNet* f = F(ud);
    f->note("adopt_launch_handoff");
    return answer(f, "adopt_launch_handoff", [&] {
      // The text is kept for the test to compare and is not parsed. An empty one is refused with 1
      // and a message; 0 means accepted.
      f->handoff_text = arg(t);
      if (f->handoff_text.empty()) {
        snprintf(error, size, "%s", "empty record");
        return 1;
      }
      return 0;
    });
  }

  // Automatch.
  static int automatch_available(void* ud) {
    F(ud)->note("automatch_available");
    // Offline the answer is 0 whatever the model's flag says.
    return answer(F(ud), "automatch_available", [&] { return F(ud)->connected ? F(ud)->automatch_available : 0; });
  }
  static int automatch_queue_count(void* ud) {
    F(ud)->note("automatch_queue_count");
    return answer(F(ud), "automatch_queue_count", [&] { return (int)F(ud)->queues.size(); });
  }
  static int get_automatch_queue(void* ud, int index, MxuAutomatchQueue* out) {
    FakeNet* f = F(ud);
    f->note("get_automatch_queue(" + arg(index) + ")");
    return answer(f, "get_automatch_queue", [&] {
      if (index < 0 || index >= (int)f->queues.size()) return 0;
      put(out->id, f->queues[index].id);
      put(out->label, f->queues[index].label);
      put(out->description, f->queues[index].description);
      put(out->release, f->queues[index].release);
      return 1;
    });
  }
  static int join_automatch(void* ud, const char* id) {
    FakeNet* f = F(ud);
    f->note("join_automatch(" + arg(id) + ")");
    return answer(f, "join_automatch", [&] {
      // Needs a connection and no search or offer under way. The queue id is logged but not
      // compared with the list of queues.
      if (!f->connected || f->automatch_state != 0) return -1;
      f->automatch_state = 1;
      f->queued_at = f->now();
      // The offer falls due offer_after seconds from now, and step makes it.
      f->offer_at = f->queued_at + f->offer_after;
      return 0;
    });
  }
  static void leave_automatch(void* ud) {
    F(ud)->note("leave_automatch");
    // Also withdraws from an open or accepted offer. Unlike declining, this raises no cooldown.
    F(ud)->automatch_state = 0;
  }
  static int automatch_state_slot(void* ud) {
    F(ud)->note("automatch_state");
    return answer(F(ud), "automatch_state", [&] { return F(ud)->automatch_state; });
  }
  static int automatch_seconds(void* ud) {
    FakeNet* f = F(ud);
    f->note("automatch_seconds");
    // Whole seconds since joining, rounded down: 2.9 reads 2. Once an offer is there the answer is
    // 0.
    return answer(f, "automatch_seconds", [&] { return f->automatch_state == 1 ? (int)(f->now() - f->queued_at) : 0; });
  }
  static int automatch_info(void* ud) {
    F(ud)->note("automatch_info");
    return answer(F(ud), "automatch_info", [&] { return F(ud)->waiting_others; });
  }
  static int get_match_offer(void* ud, MxuMatchOffer* out) {
    FakeNet* f = F(ud);
    f->note("get_match_offer");
    return answer(f, "get_match_offer", [&] {
      // The offer stays readable after it was accepted, until the room opens.
      if (f->automatch_state != 2 && f->automatch_state != 3) return 0;
      *out = f->offer;
      return 1;
    });
  }
  static void answer_match_offer(void* ud, int accept) {
    FakeNet* f = F(ud);
    f->note("answer_match_offer(" + arg(accept) + ")");
    // An answer that comes after the offer ran out or was already answered is ignored, so it
    // cannot reopen a match.
    if (f->automatch_state != 2) return;
    if (accept) {
      f->automatch_state = 3;
      // Reuses offer_ends as the moment the room opens, one second from now; step reads it that
      // way in state 3.
      f->offer_ends = f->now() + 1;
    } else {
      f->automatch_state = 0;
      f->automatch_error = "Cooldown For Declining";
      f->raise("cooldown");
    }
  }
  static const char* get_automatch_error(void* ud) {
    F(ud)->note("get_automatch_error");
    return text(F(ud), "get_automatch_error", F(ud)->automatch_error);
  }

  // Sign-in.
  static int is_name_rejected(void* ud, const char* name) {
    FakeNet* f = F(ud);
    f->note("is_name_rejected(" + arg(name) + ")");
    return answer(f, "is_name_rejected", [&] {
      // Names must match exactly, including upper and lower case.
      for (const auto& r : f->rejected_names)
        if (r == arg(name)) return 1;
      return 0;
    });
  }
  static int sign_in_available_slot(void* ud) {
    F(ud)->note("sign_in_available");
    return answer(F(ud), "sign_in_available", [&] { return F(ud)->sign_in_available; });
  }
  static int begin_sign_in(void* ud) {
    FakeNet* f = F(ud);
    f->note("begin_sign_in");
    return answer(f, "begin_sign_in", [&] {
      // Refuses with 1 and a text for get_sign_in_error, and leaves the state alone.
      if (!f->sign_in_available) {
        f->sign_in_error = "Sign-in is not offered by this server.";
        return 1;
      }
      f->sign_in_state = 1;
      // Must be cleared here, since step keeps a text that is already present and would show an
      // old reason for a new failure.
      f->sign_in_error.clear();
      f->sign_in_done_at = f->now() + f->sign_in_seconds;
      return 0;
    });
  }
  static int sign_in_state_slot(void* ud) {
    F(ud)->note("sign_in_state");
    return answer(F(ud), "sign_in_state", [&] { return F(ud)->sign_in_state; });
  }
  static const char* get_signed_in_name(void* ud) {
    F(ud)->note("get_signed_in_name");
    // The name is given out only in state 2, although the model holds it all along. The
    // conditional builds a temporary string, which text copies before returning.
    return text(F(ud), "get_signed_in_name", F(ud)->sign_in_state == 2 ? F(ud)->signed_in_name : "");
  }
  static const char* get_signed_in_handle(void* ud) {
    F(ud)->note("get_signed_in_handle");
    return text(F(ud), "get_signed_in_handle", F(ud)->sign_in_state == 2 ? F(ud)->signed_in_handle : "");
  }
  static const char* get_sign_in_error(void* ud) {
    F(ud)->note("get_sign_in_error");
    return text(F(ud), "get_sign_in_error", F(ud)->sign_in_error);
  }
  static void sign_out(void* ud) {
    F(ud)->note("sign_out");
    F(ud)->sign_in_state = 0;
  }
  static int set_display_name(void* ud, const char* name) {
    FakeNet* f = F(ud);
    f->note("set_display_name(" + arg(name) + ")");
    return answer(f, "set_display_name", [&] {
      // Applies the same list as is_name_rejected: a rejected name gives 1 and changes nothing.
      // The new name goes to the signed-in account, not to player_name.
      for (const auto& r : f->rejected_names)
        if (r == arg(name)) return 1;
      f->signed_in_name = arg(name);
      return 0;
    });
  }
  static int report_message(void* ud, const char* const* ids, int count, const char* reason, const char* note) {
    FakeNet* f = F(ud);
    // Only the first message id is kept, and ids is not read when count is 0. The full count still
    // appears in the log.
    std::string who = count > 0 && ids ? arg(ids[0]) : "";
    f->note("report_message(" + who + "," + arg(count) + "," + arg(reason) + "," + arg(note) + ")");
    return answer(f, "report_message", [&] {
      // Recorded before the connection is checked, so a test can see a report that failed with 1
      // because of being offline.
      f->last_report = who + ":" + arg(reason);
      return f->connected ? 0 : 1;
    });
  }
  static void set_block_list(void* ud, const char* ids) {
    F(ud)->note("set_block_list(" + arg(ids) + ")");
    F(ud)->block_list = arg(ids);
  }

  // Match settings.
  static int get_input_delay(void* ud) {
    F(ud)->note("get_input_delay");
    return answer(F(ud), "get_input_delay", [&] { return F(ud)->input_delay; });
  }
  static void set_input_delay(void* ud, int v) {
    F(ud)->note("set_input_delay(" + arg(v) + ")");
    // Stores the value without a range check and without looking at delay_locked, which is only
    // reported. The setters of the other match settings take their values in the same way.
    F(ud)->input_delay = v;
  }
  static int get_delay_locked(void* ud) {
    F(ud)->note("get_delay_locked");
    return answer(F(ud), "get_delay_locked", [&] { return F(ud)->delay_locked; });
  }
  static int get_prediction_locked(void* ud) {
    F(ud)->note("get_prediction_locked");
    return answer(F(ud), "get_prediction_locked", [&] { return F(ud)->prediction_locked; });
  }
  static int get_rollback(void* ud) {
    F(ud)->note("get_rollback");
    return answer(F(ud), "get_rollback", [&] { return F(ud)->rollback; });
  }
  static void set_rollback(void* ud, int on) {
    F(ud)->note("set_rollback(" + arg(on) + ")");
    F(ud)->rollback = on;
  }
  static int get_input_prediction(void* ud) {
    F(ud)->note("get_input_prediction");
    return answer(F(ud), "get_input_prediction", [&] { return F(ud)->input_prediction; });
  }
  static void set_input_prediction(void* ud, int v) {
    F(ud)->note("set_input_prediction(" + arg(v) + ")");
    F(ud)->input_prediction = v;
  }
  static int get_multitap_analog(void* ud) {
    F(ud)->note("get_multitap_analog");
    return answer(F(ud), "get_multitap_analog", [&] { return F(ud)->multitap; });
  }
  static void set_multitap_analog(void* ud, int on) {
    F(ud)->note("set_multitap_analog(" + arg(on) + ")");
    F(ud)->multitap = on;
  }
  static int connection_type_count(void* ud) {
    F(ud)->note("connection_type_count");
    return answer(F(ud), "connection_type_count", [&] { return (int)F(ud)->connection_types.size(); });
  }
  static const char* get_connection_type_name(void* ud, int index, int* type) {
    FakeNet* f = F(ud);
    f->note("get_connection_type_name(" + arg(index) + ")");
    // Returns null past the end, unlike the other text slots, and cannot be scripted. The name
    // points into the model's list rather than the shared text buffer, so later text slots do not
    // overwrite it.
    if (index < 0 || index >= (int)f->connection_types.size()) return nullptr;
    if (type) *type = f->connection_types[index].type;
    return f->connection_types[index].name.c_str();
  }
  static int get_connection_type(void* ud) {
    F(ud)->note("get_connection_type");
    return answer(F(ud), "get_connection_type", [&] { return F(ud)->connection_type; });
  }
  static void set_connection_type(void* ud, int type) {
    F(ud)->note("set_connection_type(" + arg(type) + ")");
    F(ud)->connection_type = type;
  }
  static int max_players_for(void* ud, int lan) {
    F(ud)->note("max_players_for(" + arg(lan) + ")");
    // Two separate limits, for LAN and online rooms. They are only reported; create_lobby keeps to
    // its own range of 2 to 8.
    return answer(F(ud), "max_players_for", [&] { return lan ? F(ud)->max_lan : F(ud)->max_online; });
  }
  static int set_max_players(void* ud, int players) {
    F(ud)->note("set_max_players(" + arg(players) + ")");
    // Rollback only pays off in two-player rooms here.
    return answer(F(ud), "set_max_players", [&] { return players <= 2 ? 1 : 0; });
  }
  static void lobbies_first_view_a(void* ud, int one) {
    F(ud)->note("lobbies_first_view_a(" + arg(one) + ")");
    // Counts the calls so a test can check how often the first view was reported; the argument is
    // only logged.
    F(ud)->first_view_a++;
  }
  static void lobbies_first_view_b(void* ud, int one) {
    F(ud)->note("lobbies_first_view_b(" + arg(one) + ")");
    F(ud)->first_view_b++;
  }
};

// A table with user_data alone: all slots are null, so a test can add just the few it wants. The
// const_cast is needed because the slots change the model through this pointer, and the FakeNet
// must outlive the table.
MxuNetService FakeNet::empty_table() const {
  MxuNetService t;
  memset(&t, 0, sizeof t);
  t.user_data = const_cast<FakeNet*>(this);
  return t;
}

MxuNetService FakeNet::table() const {
  using S = FakeNetSlots;
  // Starts from the zeroed table, so the reserved entries stay null. A slot added here also needs
  // its name at the matching position in kSlotNames, or without() cannot find it.
  MxuNetService t = empty_table();
  t.get_lobby_url = S::get_lobby_url;
  t.set_lobby_url = S::set_lobby_url;
  t.connect = S::connect;
  t.is_connected = S::is_connected;
  t.pump = S::pump;
  t.set_player_name = S::set_player_name;
  t.get_default_player_name = S::get_default_player_name;
  t.refresh_lobbies = S::refresh_lobbies;
  t.lobby_count = S::lobby_count;
  t.get_lobby = S::get_lobby;
  t.get_local_ip = S::get_local_ip;
  t.get_public_ip = S::get_public_ip;
  t.create_lobby = S::create_lobby;
  t.join_lobby = S::join_lobby;
  t.leave_lobby = S::leave_lobby;
  t.in_lobby = S::in_lobby;
  t.is_host = S::is_host;
  t.member_count = S::member_count;
  t.get_member = S::get_member;
  t.move_member = S::move_member;
  t.set_start_option = S::set_start_option;
  t.start_match = S::start_match;
  t.launch_ready = S::launch_ready;
  t.ack_launch = S::ack_launch;
  t.get_launch_record = S::get_launch_record;
  t.get_adapter = S::get_adapter;
  t.kick_member = S::kick_member;
  t.last_error_code = S::last_error_code;
  t.clear_error = S::clear_error;
  t.get_input_delay = S::get_input_delay;
  t.set_input_delay = S::set_input_delay;
  t.get_delay_locked = S::get_delay_locked;
  t.room_max_players = S::room_max_players;
  t.get_prediction_locked = S::get_prediction_locked;
  t.get_rollback = S::get_rollback;
  t.set_rollback = S::set_rollback;
  t.get_input_prediction = S::get_input_prediction;
  t.set_input_prediction = S::set_input_prediction;
  t.get_multitap_analog = S::get_multitap_analog;
  t.set_multitap_analog = S::set_multitap_analog;
  t.is_connecting = S::is_connecting;
  t.lobby_kind_supported = S::lobby_kind_supported;
  t.get_lobby_kind = S::get_lobby_kind;
  t.set_lobby_kind = S::set_lobby_kind;
  t.member_mods_count = S::member_mods_count;
  t.get_member_mods = S::get_member_mods;
  t.start_option_query = S::start_option_query;
  t.request_seat = S::request_seat;
  t.request_seat_swap = S::request_seat_swap;
  t.get_swap_request = S::get_swap_request;
  t.answer_swap_request = S::answer_swap_request;
  t.swap_request_state = S::swap_request_state;
  t.clear_swap_state = S::clear_swap_state;
  t.get_allow_spectators = S::get_allow_spectators;
  t.set_allow_spectators = S::set_allow_spectators;
  t.room_has_spectators = S::room_has_spectators;
  t.spectator_capacity = S::spectator_capacity;
  t.first_spectator_seat = S::first_spectator_seat;
  t.set_memcard_offer = S::set_memcard_offer;
  t.memcard_share = S::memcard_share;
  t.set_memcard_share = S::set_memcard_share;
  t.lobby_chat_send = S::lobby_chat_send;
  t.lobby_chat_count = S::lobby_chat_count;
  t.lobby_chat_get = S::lobby_chat_get;
  t.seat_change_allowed = S::seat_change_allowed;
  t.online_player_count = S::online_player_count;
  t.get_online_player = S::get_online_player;
  t.server_chat_send = S::server_chat_send;
  t.server_chat_count = S::server_chat_count;
  t.server_chat_get = S::server_chat_get;
  t.is_name_rejected = S::is_name_rejected;
  t.sign_in_available = S::sign_in_available_slot;
  t.begin_sign_in = S::begin_sign_in;
  t.sign_in_state = S::sign_in_state_slot;
  t.get_signed_in_name = S::get_signed_in_name;
  t.get_signed_in_handle = S::get_signed_in_handle;
  t.get_sign_in_error = S::get_sign_in_error;
  t.sign_out = S::sign_out;
  t.set_display_name = S::set_display_name;
  t.report_message = S::report_message;
  t.set_block_list = S::set_block_list;
  t.set_network_mode = S::set_network_mode;
  t.automatch_available = S::automatch_available;
  t.automatch_queue_count = S::automatch_queue_count;
  t.get_automatch_queue = S::get_automatch_queue;
  t.join_automatch = S::join_automatch;
  t.leave_automatch = S::leave_automatch;
  t.automatch_state = S::automatch_state_slot;
  t.automatch_seconds = S::automatch_seconds;
  t.automatch_info = S::automatch_info;
  t.get_match_offer = S::get_match_offer;
  t.answer_match_offer = S::answer_match_offer;
  t.get_automatch_error = S::get_automatch_error;
  t.connection_type_count = S::connection_type_count;
  t.get_connection_type_name = S::get_connection_type_name;
  t.get_connection_type = S::get_connection_type;
  t.set_connection_type = S::set_connection_type;
  t.max_players_for = S::max_players_for;
  t.set_max_players = S::set_max_players;
  t.adopt_launch_handoff = S::adopt_launch_handoff;
  t.lobbies_first_view_a = S::lobbies_first_view_a;
  t.get_relay_address = S::get_relay_address;
  t.set_local_ready = S::set_local_ready;
  t.relay_via_host = S::relay_via_host;
  t.lobbies_first_view_b = S::lobbies_first_view_b;
  return t;
}

// Gives a full table with the named slots set to null, to show how the launcher copes with a
// service that lacks them. The model itself does not change.
MxuNetService FakeNet::without(std::initializer_list<const char*> slots) const {
  MxuNetService t = table();
  for (const char* name : slots) {
    const int n = slot_of(name);
    // Relies on 8-byte entries in the order of kSlotNames: "connect" is entry 3, so bytes 24 to 31
    // are cleared. The test for n > 0 keeps an unknown name from wiping user_data at offset 0.
    if (n > 0) memset(reinterpret_cast<char*>(&t) + 8 * n, 0, 8);
  }
  return t;
}
