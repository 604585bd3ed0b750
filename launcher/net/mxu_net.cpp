// The launcher's netplay operations over the host's service table.
//
// Sections: slot discipline; page switch and page-local values; connection
// and mode; address list; network settings file; server messages; the
// Network Settings dialog and the widgets; UDP port probe; match launch.
#include "launcher/net/mxu_net.h"

#include <imgui.h>

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_ui_pages.h"
#include "launcher/net/mxu_net_moderation.h"
#include "launcher/net/mxu_net_identity.h"
#include "platform/cyc_net.h"
#include "platform/cyc_os.h"

// ---- slot discipline ----------------------------------------------------------------

MxuNetService* mxu_net_ready(const MxuLauncherState* st) {
  // A null state is accepted too, so callers need only this one test. It says nothing about single
  // slots: the table may leave a member NULL, and each caller still tests the slot it is about to
  // call.
  return st && st->netplay_enabled && st->net_service ? st->net_service : nullptr;
}

namespace {

// Zero, call, seal: the one shape of every indexed record fill.
template <typename R>
bool fill_indexed(const MxuLauncherState* st, int (*MxuNetService::*slot)(void*, int, R*), int index, R* out) {
  // Zeroing comes before the checks, so a caller that ignores a false answer still reads an
  // all-zero record with empty texts and not stack leftovers.
  memset(out, 0, sizeof *out);
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !(ns->*slot)) return false;
  // The answer is kept aside so that sealing runs for a refusal as well; a slot may have written
  // part of the record before it said no.
  const bool got = (ns->*slot)(ns->user_data, index, out) != 0;
  mxu_net_seal(out);
  return got;
}

}  // namespace

// R is deduced both from the slot and from out in these wrappers, so pairing a slot with another
// record type does not compile. The two chat getters share MxuChatLine, so there a swapped slot
// would go unnoticed.
bool mxu_net_get_lobby(const MxuLauncherState* st, int index, MxuLobbyEntry* out) {
  return fill_indexed(st, &MxuNetService::get_lobby, index, out);
}
bool mxu_net_get_online_player(const MxuLauncherState* st, int index, MxuOnlinePlayer* out) {
  return fill_indexed(st, &MxuNetService::get_online_player, index, out);
}
bool mxu_net_get_adapter(const MxuLauncherState* st, int index, MxuNetAdapter* out) {
  return fill_indexed(st, &MxuNetService::get_adapter, index, out);
}
bool mxu_net_get_automatch_queue(const MxuLauncherState* st, int index, MxuAutomatchQueue* out) {
  return fill_indexed(st, &MxuNetService::get_automatch_queue, index, out);
}
bool mxu_net_get_member(const MxuLauncherState* st, int index, MxuLobbyMember* out) {
  return fill_indexed(st, &MxuNetService::get_member, index, out);
}
bool mxu_net_get_member_mods(const MxuLauncherState* st, int index, MxuMemberMods* out) {
  return fill_indexed(st, &MxuNetService::get_member_mods, index, out);
}
bool mxu_net_lobby_chat_get(const MxuLauncherState* st, int index, MxuChatLine* out) {
  return fill_indexed(st, &MxuNetService::lobby_chat_get, index, out);
}
bool mxu_net_server_chat_get(const MxuLauncherState* st, int index, MxuChatLine* out) {
  return fill_indexed(st, &MxuNetService::server_chat_get, index, out);
}

bool mxu_net_get_match_offer(const MxuLauncherState* st, MxuMatchOffer* out) {
  // This slot takes no index and so cannot go through fill_indexed; the same steps in the same
  // order are repeated by hand.
  memset(out, 0, sizeof *out);
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->get_match_offer) return false;
  const bool got = ns->get_match_offer(ns->user_data, out) != 0;
  mxu_net_seal(out);
  return got;
}

bool mxu_net_get_launch_record(const MxuLauncherState* st, MxuLaunchRecord* out) {
  memset(out, 0, sizeof *out);
  MxuNetService* ns = mxu_net_ready(st);
  return ns && ns->get_launch_record && ns->get_launch_record(ns->user_data, out) != 0;
}

bool mxu_net_get_text(MxuNetService* ns, int (*slot)(void*, char*, int), char* buf, int size) {
  // A size of 0 would make the last line write to buf[-1], and a negative one would become a huge
  // memset length.
  assert(size > 0);
  memset(buf, 0, (size_t)size);
  if (!ns || !slot) return false;
  const bool got = slot(ns->user_data, buf, size) != 0;
  // The terminator is set even after a refusal; a slot that filled all size bytes loses its last
  // one.
  buf[size - 1] = 0;
  return got;
}

int mxu_net_call_create_lobby(MxuNetService* ns, const char* name, char endpoint[96], const char* password,
                              MxuLauncherSettings* settings, int lan_only, int max_players) {
  assert(ns && ns->create_lobby);
  const int r = ns->create_lobby(ns->user_data, name, endpoint, password, settings, lan_only, max_players);
  endpoint[95] = 0;  // the slot is given no size
  return r;
}

void mxu_net_status(MxuLauncherState* st, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to the line. The arguments must not point into status_line itself, because
  // vsnprintf does not allow its source and destination to overlap.
  vsnprintf(st->status_line, sizeof st->status_line, fmt, ap);
  va_end(ap);
}

// ---- page switch and page-local values -------------------------------------------------

MxuNetLocals g_mxu_net_locals;

void mxu_net_locals_reset() { memset(&g_mxu_net_locals, 0, sizeof g_mxu_net_locals); }

void mxu_net_goto_page(MxuLauncherState* st, MxuPage page) {
  // With netplay off the room flag is left alone and only the page changes.
  if (st->netplay_enabled) mxu_shell_set_room(st, true);
  mxu_shell_set_page(st, page);
}

// ---- connection and mode ------------------------------------------------------------------

void mxu_net_connect(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  void* ud = ns->user_data;
  // The name goes out before connect so that the service already has it when the connection
  // starts. An empty name is not sent, which also covers the one cleared after a name_rejected
  // error.
  if (st->settings.player_name[0] && ns->set_player_name) ns->set_player_name(ud, st->settings.player_name);
  // A missing slot counts as "no" here and in the next test, so a table without state slots gets a
  // connect call each time.
  const bool connected = ns->is_connected && ns->is_connected(ud) != 0;
  const bool connecting = ns->is_connecting && ns->is_connecting(ud) != 0;
  if (!connected && !connecting && ns->connect) ns->connect(ud);
  if (ns->refresh_lobbies) ns->refresh_lobbies(ud);
  st->mode_applied = 1;
  // connected was sampled before connect was called, so the call that starts a connection shows
  // this line, and so does a call made while one is still pending.
  if (!connected) mxu_net_status(st, "%s", mxu_ui_tr("Connecting to lobby server\xE2\x80\xA6"));
}

void mxu_net_apply_mode(MxuLauncherState* st) {
  if (st->net_mode == 1) {
    MxuNetService* ns = mxu_net_ready(st);
    if (ns && ns->set_network_mode) ns->set_network_mode(ns->user_data, 1);
    if (ns && ns->refresh_lobbies) ns->refresh_lobbies(ns->user_data);
    st->mode_applied = 1;
    // Drops a "Connecting" line left by the other mode, which would be misleading on a LAN.
    st->status_line[0] = 0;
  } else {
    mxu_net_connect(st);
  }
  // The selection is an index into the lobby list, which may hold other lobbies after the refresh.
  st->lobby_sel = -1;
}

// ---- address list ----------------------------------------------------------------------------

void mxu_net_adapters_refresh(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  // Returning before the count is reset keeps the earlier list and the chosen address while
  // netplay is off.
  if (!ns) return;
  st->adapter_count = 0;
  if (ns->get_adapter) {
    for (int i = 0; i < 8; i++) {
      MxuNetAdapter a;
      if (!mxu_net_get_adapter(st, i, &a)) break;
      if (!a.address[0]) continue;
      bool listed = false;
      for (int k = 0; k < st->adapter_count && !listed; k++) listed = strcmp(st->adapters[k].address, a.address) == 0;
      if (!listed) st->adapters[st->adapter_count++] = a;
    }
  }
  // Reached when the adapter slot is missing or gave no usable address. The single entry is built
  // by hand in the first place of the list, so the choice below needs no special case.
  if (st->adapter_count == 0 && ns->get_local_ip) {
    char ip[64];
    if (mxu_net_get_text(ns, ns->get_local_ip, ip, sizeof ip) && ip[0]) {
      MxuNetAdapter& a = st->adapters[st->adapter_count++];
      memset(&a, 0, sizeof a);
      mxu_model_copy_text(a.address, sizeof a.address, ip);
      mxu_model_copy_text(a.label, sizeof a.label, "Local network");
    }
  }
  // preferred_ip is left as it was, so the user's choice can be matched again by a later refresh
  // that finds addresses.
  if (st->adapter_count == 0) {
    mxu_model_copy_text(st->host_ip, sizeof st->host_ip, "Unavailable");
    return;
  }
  // The saved preference wins over the address shown last. If neither is listed any more, the
  // first entry stays picked.
  const char* want = st->preferred_ip[0] ? st->preferred_ip : st->host_ip;
  const MxuNetAdapter* pick = &st->adapters[0];
  for (int k = 0; k < st->adapter_count; k++)
    if (strcmp(st->adapters[k].address, want) == 0) {
      pick = &st->adapters[k];
      break;
    }
  char chosen[64];
  mxu_model_copy_text(chosen, sizeof chosen, pick->address);
  mxu_model_copy_text(st->host_ip, sizeof st->host_ip, chosen);
  // The preference follows the pick: when the wanted address is gone, the first entry replaces it
  // here, and a later save can write that replacement to the file.
  mxu_model_copy_text(st->preferred_ip, sizeof st->preferred_ip, chosen);
}

// ---- network settings file ------------------------------------------------------------------

char g_mxu_net_settings_base[512] = "";

namespace {

const char kSettingsFolder[] = "saves";
const char kSettingsSubfolder[] = "saves/netplay";
const char kSettingsFile[] = "saves/netplay/network settings";

void under_base(const char* rel, char* out, size_t size) {
  const char* base = g_mxu_net_settings_base;
  const size_t n = strlen(base);
  // The empty case must be split off, since base[n - 1] below would read before the array. Bases
  // "/tmp/t" and "/tmp/t/" both give "/tmp/t/saves".
  if (n == 0)
    snprintf(out, size, "%s", rel);
  else
    snprintf(out, size, "%s%s%s", base, base[n - 1] == '/' ? "" : "/", rel);
}

// The bytes are compared as unsigned: with a signed char, the bytes of UTF-8 text from 0x80 up
// would be negative and count as control characters.
bool has_control(const char* s) {
  for (; *s; s++)
    if ((unsigned char)*s < 0x20 || *s == 0x7F) return true;
  return false;
}

}  // namespace

void mxu_net_settings_path(char* out, size_t size) { under_base(kSettingsFile, out, size); }

namespace {

// A value in the file longer than its field is not used, and kept whole:
// while the field still holds what it held after the load, the writer puts
// the file's own line back instead of a cut or other value.
struct KeptLong {
  std::string line;   // "key=value", whole
  std::string field;  // the field's text when the load refused the value
};
// An empty line means nothing is kept for that key. The array belongs to the process and not to
// the launcher state, so a save can put back only what an earlier load in the same run refused.
KeptLong s_kept_long[3];

// The position of a key is shared by s_kept_long and by the small arrays in load and save: 0 is
// the URL, 1 the address, 2 the port. A new key has to be added to all of them at the same index,
// and their size of 3 raised.
const char* const kSettingKeys[3] = {"lobby_url", "preferred_ip", "preferred_port"};

}  // namespace

void mxu_net_settings_load(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  char path[1024];
  mxu_net_settings_path(path, sizeof path);
  FILE* f = cyc_os_open_regular(path, nullptr);
  if (!f) return;
  // Cleared only once the file is open, so a load that finds no file does not forget the lines
  // kept by an earlier one.
  for (KeptLong& k : s_kept_long) k = {};
  char* raw = nullptr;
  size_t cap = 0;
  // Lines are read whole, however long.
  while (getline(&raw, &cap, f) >= 0) {
    char* line = raw;
    line[strcspn(line, "\n")] = 0;
    // Together the two cuts take off "\n" and "\r\n" endings alike, and they ensure that no value,
    // kept or used, contains a line break.
    line[strcspn(line, "\r")] = 0;
    // Only the first equals sign splits the line, so "lobby_url=a=b" gives the value "a=b". Lines
    // without one are skipped.
    char* eq = strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    const char* key = line;
    const char* value = eq + 1;
    // An empty value does not clear its field; the text already in the state stays.
    if (!*value) continue;
    char* fields[3] = {st->lobby_url, st->preferred_ip, st->preferred_port};
    const size_t sizes[3] = {sizeof st->lobby_url, sizeof st->preferred_ip, sizeof st->preferred_port};
    for (int k = 0; k < 3; k++) {
      if (strcmp(key, kSettingKeys[k]) != 0) continue;
      // Equal length is refused as well, because the terminator needs a byte: a field of 64 bytes
      // takes a value of at most 63.
      if (strlen(value) >= sizes[k]) {
        fprintf(stderr, "[launcher] network settings: %s is longer than %zu bytes; not used, kept in the file\n", key,
                sizes[k] - 1);
        // The line is put together again because its equals sign was overwritten with a terminator
        // when it was split.
        s_kept_long[k].line = std::string(key) + "=" + value;
        s_kept_long[k].field = fields[k];
        break;
      }
      // When a key appears twice, the later line decides. A long value followed by a short one
      // uses the short one and forgets the long; in the other order the field holds the short one
      // and the long line is what a save writes back.
      s_kept_long[k] = {};
      mxu_model_copy_text(fields[k], sizes[k], value);
      // The saved address is also the one to advertise until mxu_net_adapters_refresh checks it
      // against the real list.
      if (k == 1) mxu_model_copy_text(st->host_ip, sizeof st->host_ip, value);
    }
  }
  // getline allocates this buffer and grows it from line to line, so it is freed once, after the
  // loop, even if nothing was read.
  free(raw);
  fclose(f);
  // The refused values' fields as they stand once the whole file is read.
  const char* now[3] = {st->lobby_url, st->preferred_ip, st->preferred_port};
  for (int k = 0; k < 3; k++)
    if (!s_kept_long[k].line.empty()) s_kept_long[k].field = now[k];
  // The field decides, not the file: a URL that was in the state before the load is sent even when
  // the file names none.
  if (st->lobby_url[0] && ns->set_lobby_url) ns->set_lobby_url(ns->user_data, st->lobby_url);
}

void mxu_net_settings_save(MxuLauncherState* st) {
  if (!mxu_net_ready(st)) return;
  char dir[1024], path[1024], tmp[1100];
  under_base(kSettingsFolder, dir, sizeof dir);
  // The results of both folder calls are ignored, since they may well exist already. If a folder
  // is really missing, opening the temporary file fails and that is reported at the end.
  cyc_os_make_dir(dir);
  under_base(kSettingsSubfolder, dir, sizeof dir);
  cyc_os_make_dir(dir);
  mxu_net_settings_path(path, sizeof path);
  // The temporary file sits beside the real one, which keeps the replacement within one folder.
  // The buffer is larger than path, so the suffix always fits.
  snprintf(tmp, sizeof tmp, "%s.tmp", path);
  // An empty preference is written as the advertised address.
  const char* values[3] = {st->lobby_url, st->preferred_ip[0] ? st->preferred_ip : st->host_ip, st->preferred_port};
  const char* fields[3] = {st->lobby_url, st->preferred_ip, st->preferred_port};
  FILE* f = fopen(tmp, "wb");
  // errno is taken at once, before another library call can change it.
  int err = f ? 0 : errno;
  if (f) {
    bool ok = true;
    for (int k = 0; k < 3; k++) {
      const KeptLong& kept = s_kept_long[k];
      // Once the user or the program has changed the field, this no longer matches and the new
      // value replaces the long line.
      if (!kept.line.empty() && kept.field == fields[k]) {
        ok = ok && fprintf(f, "%s\n", kept.line.c_str()) > 0;
        continue;
      }
      // A line feed inside a value would write key lines of its own.
      if (has_control(values[k])) {
        fprintf(stderr, "[launcher] network settings: %s holds a control character; left out\n", kSettingKeys[k]);
        continue;
      }
      // After one failed write the remaining lines are not attempted; ok stays false and the file
      // is given up below.
      ok = ok && fprintf(f, "%s=%s\n", kSettingKeys[k], values[k]) > 0;
    }
    errno = 0;
    // The commit stands first in the expression so that it runs even after a failed write. errno
    // was cleared just before, so a write that failed earlier without a commit error is reported
    // as EIO.
    ok = cyc_os_commit_file(f) && ok;
    if (!ok) err = errno ? errno : EIO;
    // The file is closed whatever happened before. A failed close counts as a failed save, but it
    // does not replace an earlier error.
    if (fclose(f) != 0 && !err) err = errno ? errno : EIO;
    // The old file is touched only here, after writing, committing and closing have all succeeded;
    // on any error the temporary file is removed instead.
    if (!err && !cyc_os_replace_file(tmp, path, true)) err = errno ? errno : EIO;
    if (err) remove(tmp);
  }
  if (err) fprintf(stderr, "[launcher] cannot write the network settings %s: %s\n", path, strerror(err));
}

// ---- server messages -------------------------------------------------------------------------

const char* mxu_net_error_message(const char* code, bool relay_via_host, const char* automatch_error, char* buf,
                                  size_t size) {
  // These codes have a fixed text; the ones that depend on further answers are handled after the
  // table. The result points either to such a text or into buf, so callers must use the returned
  // pointer and keep buf alive as long as they use it.
  static const struct {
    const char* code;
    const char* text;
  } kFixed[] = {
      {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
      {"need_players", "Need two players before starting."},
      {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
      {"ice_not_connected",
       "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show connected, "
       "remove anyone stuck, and press Play again. Spectators can't join a match carried by the host."},
      {"host_relay_unproven",
       "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
       "connected, then press Play again."},
      {"host_relay_spectators",
       "A match carried by the host can't include spectators. Remove them and press Play again."},
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "Only the host can start the match."},
      {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy morvex-net-server main."},
      {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
      {"connect_timeout_lan",
       "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
      {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
      {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
      {"version_mismatch", "Game version does not match the lobby."},
      {"game_mismatch", "This lobby is for a different game."},
      {"peer_needs_mods",
       "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
      {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
      {"local_not_ready", "Cannot start yet: select your copy of the game first."},
      {"peer_needs_files",
       "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
      {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
      {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
  };
  // The caller has to sort these two out first, as a NULL must not reach a "%s" format.
  if (!strcmp(code, "name_rejected") || !strcmp(code, "lobby_name_rejected")) return nullptr;
  for (const auto& f : kFixed)
    if (!strcmp(code, f.code)) return mxu_ui_tr(f.text);
  if (!strcmp(code, "relay_unavailable"))
    return mxu_ui_tr(relay_via_host
                         ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat "
                           "to show connected and remove any spectators."
                         : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                           "found. Check port forwarding/UPnP and remove any spectators.");
  // The reason given by matchmaking follows the prefix, with a stock reason when it is NULL or
  // empty. A code that matches nothing is shown as it came: "abc" becomes "Lobby error: abc".
  if (!strcmp(code, "cooldown"))
    snprintf(buf, size, "Matchmaking: %s",
             automatch_error && *automatch_error ? automatch_error : "Cooldown For Declining");
  else
    snprintf(buf, size, "Lobby error: %s", code);
  return buf;
}

void mxu_net_server_error_text(MxuLauncherState* st, MxuNetService* ns) {
  if (!mxu_net_ready(st) || !ns || !ns->last_error_code) return;
  void* ud = ns->user_data;
  const char* borrowed = ns->last_error_code(ud);
  if (!borrowed || !*borrowed) return;
  // Borrowed: the next call into the table may free it.
  char code[256];
  mxu_model_copy_text(code, sizeof code, borrowed);
  if (!strcmp(code, "name_rejected")) {
    mxu_model_copy_text(st->name_message, sizeof st->name_message,
                        mxu_ui_tr("That name can't be used. Please pick another one."));
    // The refused name is emptied so that mxu_net_connect does not send it again before the user
    // has typed another.
    st->settings.player_name[0] = 0;
    st->name_prompt = 1;
    st->name_prompted = 1;
  } else if (!strcmp(code, "lobby_name_rejected")) {
    mxu_model_copy_text(st->lobby_name_message, sizeof st->lobby_name_message,
                        mxu_ui_tr("That lobby name can't be used. Please rename the lobby."));
    st->host_dialog = 1;
  } else {
    // The service is asked these extra questions only for the codes that need them, and from the
    // copied code, since each question is another call into the table.
    const bool relay = !strcmp(code, "relay_unavailable") && ns->relay_via_host && ns->relay_via_host(ud) != 0;
    char automatch[256] = "";
    if (!strcmp(code, "cooldown") && ns->get_automatch_error)
      mxu_model_copy_text(automatch, sizeof automatch, ns->get_automatch_error(ud));
    // A separate buffer as large as the status line: formatting from status_line into itself would
    // overlap.
    char buf[sizeof st->status_line];
    mxu_net_status(st, "%s", mxu_net_error_message(code, relay, automatch, buf, sizeof buf));
  }
  // Cleared after the message is stored; otherwise the same code could be found at the next call
  // and raise its prompt again.
  if (ns->clear_error) ns->clear_error(ud);
}

// ---- the Network Settings dialog and the widgets ---------------------------------------------

namespace {

// Both steps belong together. With the flag still set, the next frame would open the popup again.
// CloseCurrentPopup acts on the popup being drawn, so this must be called between BeginPopupModal
// and EndPopup.
void close_network_settings(MxuLauncherState* st) {
  st->settings_dialog = 0;
  ImGui::CloseCurrentPopup();
}

ImVec4 vec(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

}  // namespace

void mxu_net_dialogs(MxuLauncherState* st, const MxuTheme* theme) {
  mxu_net_dialog_player_name(st, theme);
  mxu_net_dialog_network_settings(st, theme);
  mxu_net_dialog_host_lobby(st, theme);
  mxu_net_dialog_join_lobby(st, theme);
  mxu_net_dialog_join_direct(st, theme);
  mxu_net_dialog_automatch(st, theme);
  mxu_net_dialog_moderation(st, theme);
  mxu_net_dialog_report(st, theme);
}

void mxu_net_dialog_network_settings(MxuLauncherState* st, const MxuTheme* theme) {
  // The title is also the popup's ID, so the open test, the open call and the modal must all use
  // this same text.
  const char* kTitle = "Network Settings";
  if (st->settings_dialog && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot of 0.5, 0.5 puts the window's middle, not its corner, on the centre of the viewport.
  // The height of 0 below lets ImGui fit it to the content.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Always);
  // ImGui wants EndPopup only after BeginPopupModal returned true, so this exit must not call it,
  // while the next one must.
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) return;
  // The flag was cleared elsewhere while the popup was open, so the popup follows it.
  if (!st->settings_dialog) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  ImGui::TextColored(vec(theme->colors[12]), "%s", mxu_ui_tr("Lobby server URL"));
  ImGui::SetNextItemWidth(440);
  // Typing edits the state's URL directly, before anything is confirmed. That is why Cancel has to
  // fetch the service's URL and put it back.
  const bool entered = ImGui::InputText("##lobby_server_url", st->lobby_url, sizeof st->lobby_url,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    MxuNetService* ns = mxu_net_ready(st);
    const char* url = ns && ns->get_lobby_url ? ns->get_lobby_url(ns->user_data) : nullptr;
    mxu_model_copy_text(st->lobby_url, sizeof st->lobby_url, url);
    close_network_settings(st);
  } else {
    ImGui::SameLine();
    // Taken once so that the button and the Enter key obey the same rule. Disabling the button
    // does not stop Enter in the text field, hence the second test below.
    const bool empty = st->lobby_url[0] == 0;
    ImGui::BeginDisabled(empty);
    const bool save = ImGui::Button(mxu_ui_tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((save || entered) && !empty) {
      MxuNetService* ns = mxu_net_ready(st);
      // The service gets the new URL before mxu_net_connect can start a connection with it.
      if (ns && ns->set_lobby_url) ns->set_lobby_url(ns->user_data, st->lobby_url);
      mxu_net_settings_save(st);
      mxu_net_connect(st);
      close_network_settings(st);
    }
  }
  ImGui::EndPopup();
}

void mxu_net_view_size_combo(MxuLauncherState* st) {
  // With fewer than two sizes there is nothing to choose.
  if (!st->view_size_labels || st->view_size_count < 2) return;
  char label[96];
  // ImGui shows only the part before "##"; the rest merely enters the widget's ID and keeps it
  // apart from others with the same words.
  snprintf(label, sizeof label, "%s##netplay_view", mxu_ui_tr("Your display"));
  // An index outside the labels gives an empty preview and no marked row instead of a read past
  // the array.
  const bool in_range = st->view_size >= 0 && st->view_size < st->view_size_count;
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo(label, in_range ? mxu_net_text(st->view_size_labels[st->view_size]) : "")) {
    for (int i = 0; i < st->view_size_count; i++) {
      // The row number enters the ID, so two sizes with equal labels remain separate rows.
      ImGui::PushID(i);
      if (ImGui::Selectable(mxu_net_text(st->view_size_labels[i]), i == st->view_size)) st->view_size = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // This asks about the item drawn last, so it has to stay right behind the combo.
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", mxu_ui_tr("Only changes your view. Other players can use a different size."));
  ImGui::Spacing();
}

// size is the whole buffer including its terminator. A NULL text is drawn as an empty string with
// size 1, whatever size was passed.
void mxu_net_copyable_field(const char* label, const char* text, size_t size, const MxuTheme* theme) {
  // A copy, so the theme itself is not darkened. Alpha is left alone; a channel of 0.4 becomes
  // 0.26.
  MxuColor frame = theme->colors[4];
  frame.r *= 0.65f;
  frame.g *= 0.65f;
  frame.b *= 0.65f;
  ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->colors[12]));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, vec(frame));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, vec(frame));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, vec(frame));
  // Read-only: ImGui never writes the buffer.
  ImGui::InputText(label, const_cast<char*>(text ? text : ""), text ? size : 1, ImGuiInputTextFlags_ReadOnly);
  // The count must equal the four pushes above, or the colours leak into later widgets.
  ImGui::PopStyleColor(4);
}

// ---- UDP port probe ---------------------------------------------------------------------------

char g_mxu_net_bind_address[64] = "0.0.0.0";

bool mxu_net_udp_port_free(int port) { return cyc_net_udp_port_free(g_mxu_net_bind_address, port); }

bool (*g_mxu_net_port_probe)(int port) = mxu_net_udp_port_free;

// Starting at 65534 with a count of 10, only 65534 and 65535 are asked before the answer is -1.
// The probe merely says yes or no and reserves nothing, so another program can still take the port
// before it is used.
int mxu_net_find_free_udp_port(int start, int count) {
  for (int i = 0; i < count && start + i <= 65535; i++)
    if (g_mxu_net_port_probe(start + i)) return start + i;
  return -1;
}

// ---- match launch --------------------------------------------------------------------------------

void mxu_net_launch_match(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->get_launch_record) return;
  MxuLaunchRecord record;
  if (!mxu_net_get_launch_record(st, &record) || !record.valid) return;
  // This refusal acknowledges the record, so that the same match is not refused and logged anew at
  // each poll.
  if (!mxu_model_can_launch(st)) {
    const char* noun = st->media_noun && *st->media_noun ? st->media_noun : "ROM";
    fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun);
    mxu_net_status(st, "Cannot start: select your %s first.", noun);
    if (ns->ack_launch) ns->ack_launch(ns->user_data);
    return;
  }
  const MxuModsService* mods = st->mods_service;
  // Only an answer of 0 is a failure; without a mods service or this slot the step is skipped. It
  // comes before the record is copied, so a failure leaves the settings and the action untouched.
  if (mods && mods->apply_mod_list && mods->apply_mod_list(mods->user_data, st->game_path) == 0) {
    // The mods pages keep the reason; the netplay line says the start failed.
    const char* why = mxu_mods_failure_text(mods);
    mxu_mods_set_status(st, why);
    mxu_net_status(st, "Cannot start: %s", why);
    return;  // the record stays offered; the next poll tries again
  }
  // record is a local copy, so acknowledging the service's own record afterwards cannot change
  // what the match starts with.
  st->settings.launch_record = record;
  if (ns->ack_launch) ns->ack_launch(ns->user_data);
  st->action = MXU_ACTION_PLAY;
}
