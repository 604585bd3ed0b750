// The ignore and block list (see the header).
//
// Sections: the table and its file; the block list; the player menu; the
// "Ignored & Blocked" dialog.
#include "launcher/net/mxu_net_moderation.h"

#include <imgui.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_text.h"
#include "platform/cyc_os.h"

// The first g_mxu_moderation_count rows are in use, without gaps. Their order carries no meaning,
// as removing a row moves the last one into its place.
MxuModerationEntry g_mxu_moderation[512];
int g_mxu_moderation_count = 0;
char g_mxu_moderation_path[1024] = "";
// Set by load even when there is no file; until then save refuses, so an unread file cannot be
// overwritten by an empty table.
bool g_mxu_moderation_loaded = false;
// The last text given to the service, compared by mxu_net_publish_block_list to avoid sending the
// same list again.
char g_mxu_block_list_sent[10496] = "";
// False forces the next send even if the text has not changed.
bool g_mxu_block_list_published = false;

// ---- the table and its file --------------------------------------------------------

namespace {

// Has to equal the length of g_mxu_moderation, as it is the bound checked before a row is added.
const int kRows = 512;

// Written at the top of each save and matched line by line by header_line. Each line must end in a
// line feed, which that search relies on. A reworded line no longer matches in files already
// written, so load would keep the old wording as the user's own.
const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The id as the table keeps it: 39 characters at most.
void table_id(const char* id, char out[40]) { mxu_model_copy_text(out, 40, id); }

// The id is cut the same way as the stored ones before comparing, so an id longer than 39
// characters still finds its row.
int find_row(const char* id) {
  char key[40];
  table_id(id, key);
  for (int i = 0; i < g_mxu_moderation_count; i++)
    if (strcmp(g_mxu_moderation[i].account_id, key) == 0) return i;
  return -1;
}

// A label is only shown: a line feed in it would start a line of its own.
void store_label(MxuModerationEntry* row, const char* label) { mxu_net_plain(label, row->label, sizeof row->label); }

// True when the reader would give this id back unchanged from "id = label".
bool id_reads_back(const char* id) {
  // A leading '[' would be read as a section and '#' or ';' as a comment. The empty test also
  // protects the look at the last character below.
  if (!id[0] || id[0] == '[' || id[0] == '#' || id[0] == ';') return false;
  if (is_blank(id[0]) || is_blank(id[strlen(id) - 1])) return false;
  for (const char* s = id; *s; s++) {
    const unsigned char c = (unsigned char)*s;
    // An '=' would end the id early, and a line feed would split the row in two.
    if (c == '=' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// True when the line holds only blanks.
bool blank_text(const std::string& l) { return l.find_first_not_of(" \t\r") == std::string::npos; }

void remove_row(int i) {
  // The last row fills the gap, so indexes and references into the table no longer point to the
  // same player afterwards. The caller passes a row in use.
  g_mxu_moderation[i] = g_mxu_moderation[g_mxu_moderation_count - 1];
  g_mxu_moderation_count--;
}

}  // namespace

void mxu_net_moderation_trim(char* text) {
  size_t start = 0;
  while (is_blank(text[start])) start++;
  size_t n = strlen(text + start);
  // The length includes the terminator. Both ends are trimmed in place and inner blanks stay: "  a
  // b \r\n" becomes "a b".
  if (start) memmove(text, text + start, n + 1);
  while (n > 0 && (is_blank(text[n - 1]) || text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
}

namespace {

// The user's own lines, kept so a rewrite loses nothing: lines before the
// first section that are not the header, each list section's lines that
// are no row of the table (comments, rows the table cannot take), and every
// other section whole, in file order.
std::vector<std::string> s_preamble, s_section_lines[2], s_section_overflow[2];
// One block per section, with its heading as the first line.
std::vector<std::vector<std::string>> s_other_sections;

bool header_line(const char* trimmed) {
  const size_t n = strlen(trimmed);
  for (const char* at = kHeader; *at;) {
    const char* end = strchr(at, '\n');
    // The whole line must match, not just its start. A lone "#" counts as header because the
    // header has such lines; a note like "# my friends" does not.
    if ((size_t)(end - at) == n && !memcmp(at, trimmed, n)) return true;
    at = end + 1;
  }
  return false;
}

// Needed before each load as well, or the lines of the earlier read would be written twice.
void forget_lines() {
  s_preamble.clear();
  s_section_lines[0].clear();
  s_section_lines[1].clear();
  s_section_overflow[0].clear();
  s_section_overflow[1].clear();
  s_other_sections.clear();
}

bool put_lines(FILE* f, const std::vector<std::string>& lines) {
  bool ok = true;
  // After the first failed write nothing more is written. Each line gets a plain line feed, so a
  // last line without one gains it.
  for (const std::string& l : lines) ok = ok && fwrite(l.data(), 1, l.size(), f) == l.size() && fputc('\n', f) != EOF;
  return ok;
}

}  // namespace

// Back to the state before any load: the path is gone and save refuses until load has run again.
void mxu_net_moderation_reset() {
  memset(g_mxu_moderation, 0, sizeof g_mxu_moderation);
  g_mxu_moderation_count = 0;
  g_mxu_moderation_path[0] = 0;
  g_mxu_moderation_loaded = false;
  g_mxu_block_list_sent[0] = 0;
  g_mxu_block_list_published = false;
  forget_lines();
}

void mxu_net_moderation_load(const char* folder) {
  // Set before the file is opened, so a first run without a file can still create one through
  // save.
  g_mxu_moderation_loaded = true;
  g_mxu_moderation_count = 0;
  forget_lines();
  snprintf(g_mxu_moderation_path, sizeof g_mxu_moderation_path, "%s/moderation.ini",
           folder && *folder ? folder : ".");
  FILE* f = cyc_os_open_regular(g_mxu_moderation_path, nullptr);
  // With no file to read the table stays empty, and the path is already set for the next save.
  if (!f) return;
  char* raw = nullptr;
  size_t cap = 0;
  ssize_t got;
  // The section uses the same numbers as a row's kind: 1 ignored, 2 blocked. 0 means no list
  // section.
  int section = 0, past_limit = 0;
  std::vector<std::string>* other = nullptr;
  // Lines are read whole, however long.
  while ((got = getline(&raw, &cap, f)) >= 0) {
    // Kept as it stood apart from its line end; this is the copy that goes back into the file,
    // while the trimmed one is only for reading.
    std::string whole(raw, (size_t)got);
    while (!whole.empty() && (whole.back() == '\n' || whole.back() == '\r')) whole.pop_back();
    std::string text(whole.c_str());  // what the rules read: up to a NUL byte
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    char* line = buf.data();
    mxu_net_moderation_trim(line);
    if (line[0] == '[') {
      // The heading must match exactly, so "[Blocked]" opens a foreign section. A heading that
      // appears twice simply continues the same list.
      section = !strcmp(line, "[ignored]") ? 1 : !strcmp(line, "[blocked]") ? 2 : 0;
      other = nullptr;
      if (section == 0) {
        s_other_sections.emplace_back();
        // Taken anew after each append, since growing the vector can move the blocks and leave an
        // older pointer dangling.
        other = &s_other_sections.back();
        other->push_back(whole);
      }
      continue;
    }
    if (other) {
      other->push_back(whole);
      continue;
    }
    // Blank lines outside foreign sections are dropped; save puts its own one before each section.
    if (!line[0]) continue;
    std::vector<std::string>& kept = section ? s_section_lines[section - 1] : s_preamble;
    // Comments, lines before the first section and lines holding a NUL byte are no rows. Foreign
    // sections were dealt with above, so section 0 here is the start of the file.
    if (line[0] == '#' || line[0] == ';' || section == 0 || text.size() != whole.size()) {
      // The header's own lines are dropped because save writes them afresh; kept, they would pile
      // up with each save.
      if (section || !header_line(line)) kept.push_back(whole);
      continue;
    }
    // The first '=' splits, so a label may contain more of them: "abc = Bob=1" gives the id "abc"
    // and the label "Bob=1".
    char* label = strchr(line, '=');
    if (label) *label++ = 0;
    mxu_net_moderation_trim(line);
    if (label) mxu_net_moderation_trim(label);
    const size_t id_len = strlen(line);
    // A longer id is not shortened to fit, as the row would then name a different account.
    if (id_len == 0 || id_len > 39) {
      kept.push_back(whole);  // no row: the file keeps it as it stands
      continue;
    }
    if (g_mxu_moderation_count >= kRows) {
      // Written back after the table's rows, so the same rows come first next time.
      past_limit++;
      s_section_overflow[section - 1].push_back(whole);
      continue;
    }
    MxuModerationEntry& row = g_mxu_moderation[g_mxu_moderation_count++];
    memset(&row, 0, sizeof row);
    table_id(line, row.account_id);
    store_label(&row, label);
    row.kind = section;
  }
  // getline reuses and grows one buffer for all lines, so it is freed once, after the loop.
  free(raw);
  fclose(f);
  // Save writes an empty line before each of these blocks. Without this cut, the one read back at
  // the end of a block would add another on every round.
  for (std::vector<std::string>& block : s_other_sections)
    while (block.size() > 1 && blank_text(block.back())) block.pop_back();
  if (past_limit)
    fprintf(stderr, "[mxu] moderation.ini: %d row%s past the first %d kept in the file but not applied\n", past_limit,
            past_limit == 1 ? "" : "s", kRows);
}

int mxu_net_moderation_save() {
  if (!g_mxu_moderation_loaded) return -1;
  // A linked file stays a link: the file it names is replaced.
  char target[sizeof g_mxu_moderation_path + 3072];
  // The extra 8 bytes hold ".tmp"; the length is still checked, and a name that would be cut
  // counts as a failure.
  char tmp[sizeof target + 8];
  bool ok = cyc_os_link_target(g_mxu_moderation_path, target, sizeof target) &&
            snprintf(tmp, sizeof tmp, "%s.tmp", target) < (int)sizeof tmp;
  // The text goes to a neighbour of the target first, so the existing list stays whole until the
  // new one is complete.
  FILE* f = ok ? fopen(tmp, "wb") : nullptr;
  if (!f) {
    fprintf(stderr, "[mxu] cannot write %s: %s; the change is kept for this run only\n", g_mxu_moderation_path,
            ok ? strerror(errno) : "name too long");
    return -1;
  }
  ok = fputs(kHeader, f) >= 0 && put_lines(f, s_preamble);
  int left_out = 0;
  // The order inside a section is kept lines, table rows, then overflow. A heading is written only
  // when something follows it.
  for (int kind = 1; kind <= 2; kind++) {
    const std::vector<std::string>& kept = s_section_lines[kind - 1];
    bool section = false;
    if (!kept.empty() || !s_section_overflow[kind - 1].empty()) {
      ok = ok && fputs(kind == 1 ? "\n[ignored]\n" : "\n[blocked]\n", f) >= 0 && put_lines(f, kept);
      section = true;
    }
    for (int i = 0; i < g_mxu_moderation_count; i++) {
      const MxuModerationEntry& row = g_mxu_moderation[i];
      if (row.kind != kind) continue;
      // Such a row would come back as something else or not at all, so it is counted and stays in
      // memory for this run.
      if (!id_reads_back(row.account_id)) {
        left_out++;
        continue;
      }
      if (!section) ok = ok && fputs(kind == 1 ? "\n[ignored]\n" : "\n[blocked]\n", f) >= 0;
      section = true;
      ok = ok && fprintf(f, "%s = %s\n", row.account_id, row.label) > 0;
    }
    // Once a row has been removed from a full table, the first of these lines finds room at the
    // next load.
    ok = ok && put_lines(f, s_section_overflow[kind - 1]);
  }
  for (const std::vector<std::string>& block : s_other_sections) ok = ok && fputc('\n', f) != EOF && put_lines(f, block);
  // The commit stands on the left so it runs even after a failed write; ok still remembers the
  // failure.
  ok = cyc_os_commit_file(f) && ok;
  // Taken before fclose, which may change errno, so the message can name the earlier cause.
  const int err = errno;
  ok = fclose(f) == 0 && ok;
  // The swap is tried only after every write succeeded; otherwise the old list stays and the
  // temporary file is removed.
  if (!ok || !cyc_os_replace_file(tmp, target, true)) {
    fprintf(stderr, "[mxu] cannot write %s: %s; the change is kept for this run only\n", g_mxu_moderation_path,
            strerror(ok ? errno : err));
    remove(tmp);
    return -1;
  }
  if (left_out)
    fprintf(stderr, "[mxu] moderation.ini: %d entr%s whose account id cannot be written kept for this run only\n",
            left_out, left_out == 1 ? "y" : "ies");
  return 0;
}

void mxu_net_moderation_set(const char* account_id, const char* label, int kind) {
  if (!account_id || !*account_id) return;
  int i = find_row(account_id);
  if (kind == 1 || kind == 2) {
    if (i < 0) {
      // A full table takes no new player, while one already listed can still change kind.
      if (g_mxu_moderation_count >= kRows) return;
      i = g_mxu_moderation_count++;
      memset(&g_mxu_moderation[i], 0, sizeof g_mxu_moderation[i]);
      table_id(account_id, g_mxu_moderation[i].account_id);
    }
    // Without a new name the old label stays, so a change of kind does not lose it.
    if (label && *label) store_label(&g_mxu_moderation[i], label);
    g_mxu_moderation[i].kind = kind;
    // The result is not used: if the write fails, save reports it and the change still holds in
    // memory.
    mxu_net_moderation_save();
  } else if (kind == 0 && i >= 0) {
    remove_row(i);
    mxu_net_moderation_save();
  }
}

// Gives 0 for a player without an account id or without a row, which callers read as neither
// ignored nor blocked.
int mxu_net_moderation_kind(const char* account_id) {
  if (!account_id || !*account_id) return 0;
  const int i = find_row(account_id);
  return i < 0 ? 0 : g_mxu_moderation[i].kind;
}

// ---- the block list ------------------------------------------------------------------

void mxu_net_publish_block_list(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->set_block_list) return;
  // As large as the remembered copy, so the memcpy below always fits. An id of 39 characters takes
  // 40 bytes with its separator or terminator, so 262 of them fit.
  char text[sizeof g_mxu_block_list_sent];
  size_t n = 0;
  text[0] = 0;
  for (int i = 0; i < g_mxu_moderation_count; i++) {
    const MxuModerationEntry& row = g_mxu_moderation[i];
    // Ignored players stay a local matter; the service gets the blocked ones.
    if (row.kind != 2) continue;
    const size_t len = strlen(row.account_id), sep = n ? 1 : 0;
    // From the first id that does not fit on, none is appended.
    if (n + sep + len + 1 > sizeof text) break;
    if (sep) text[n++] = ';';
    // Copies the terminator too, so the text is complete after each id and the next separator
    // overwrites it.
    memcpy(text + n, row.account_id, len + 1);
    n += len;
  }
  if (!ns->is_connected || ns->is_connected(ns->user_data) == 0) {
    // Sent again once the connection is back.
    g_mxu_block_list_published = false;
    return;
  }
  // Compares the text, so a changed order is sent again too. An empty list is also sent once after
  // a reconnect, as the flag is false then.
  if (g_mxu_block_list_published && strcmp(g_mxu_block_list_sent, text) == 0) return;
  memcpy(g_mxu_block_list_sent, text, n + 1);
  g_mxu_block_list_published = true;
  ns->set_block_list(ns->user_data, text);
}

// ---- the player menu -------------------------------------------------------------------

namespace {

ImVec4 vec(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void tooltip(const char* text) {
  // Works on disabled items as well, because the greyed Ignore entry explains itself this way.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", mxu_ui_tr(text));
}

}  // namespace

void mxu_net_player_menu(MxuLauncherState* st, const MxuTheme* theme, const char* account_id, const char* name,
                         const char* message_id) {
  if (st->net_mode != 2) return;
  // Opens when the right button is released over the item just drawn, also
  // while another popup blocks it.
  if (!ImGui::BeginPopupContextItem("##player_menu", ImGuiPopupFlags_MouseButtonRight)) return;
  const bool named = name && *name;
  char title[96];
  mxu_net_shown(named ? name : mxu_ui_tr("Player"), title, sizeof title);
  ImGui::TextColored(vec(theme->muted), "%s", title);
  ImGui::Separator();
  if (account_id && *account_id) {
    // Read once per frame, so both entries below show and toggle from the same state.
    const int kind = mxu_net_moderation_kind(account_id);
    // Blocking includes ignoring, so a blocked player shows the tick here but cannot change it.
    // Otherwise a click switches between 0 and 1.
    if (ImGui::MenuItem(mxu_ui_tr("Ignore Player"), nullptr, kind != 0, kind != 2))
      mxu_net_moderation_set(account_id, name, kind == 0 ? 1 : 0);
    tooltip(kind == 2 ? "Already blocked, which includes this" : "Hide their chat. They can still be in your lobby.");
    // Unblocking goes to 0, not back to ignored, even if the player was ignored before being
    // blocked.
    if (ImGui::MenuItem(mxu_ui_tr("Block Player"), nullptr, kind == 2, true))
      mxu_net_moderation_set(account_id, name, kind == 2 ? 0 : 2);
    tooltip("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you.");
    const MxuNetService* ns = mxu_net_ready(st);
    // Offered only where the menu was opened on a message that has an id and the service can take
    // reports.
    if (message_id && *message_id && ns && ns->report_message) {
      ImGui::Separator();
      if (ImGui::MenuItem(mxu_ui_tr("Report Message..."))) {
        // Copied into the state because the dialog outlives this menu; the note, reason and
        // message of an earlier report are cleared with it.
        mxu_model_copy_text(st->report_id, sizeof st->report_id, message_id);
        mxu_net_plain(named ? name : "Player", st->report_name, sizeof st->report_name);
        st->report_note[0] = 0;
        st->report_reason = 0;
        st->report_message[0] = 0;
        st->report_dialog = 1;
      }
      tooltip("Send this line to the server's moderation queue. The server records what IT relayed, not text from "
              "here.");
    }
    ImGui::Separator();
    if (ImGui::MenuItem(mxu_ui_tr("Moderation list..."))) st->moderation_dialog = 1;
  } else {
    ImGui::TextColored(vec(theme->muted), "%s", mxu_ui_tr("Signed-out players cannot be ignored:"));
    ImGui::TextColored(vec(theme->muted), "%s", mxu_ui_tr("there is no account to remember."));
  }
  ImGui::EndPopup();
}

// ---- the "Ignored & Blocked" dialog ------------------------------------------------------

void mxu_net_dialog_moderation(MxuLauncherState* st, const MxuTheme* theme) {
  const char* kTitle = "Ignored & Blocked";
  // The flag asks for the dialog from anywhere, such as the player menu; the open test keeps it
  // from being reopened on each frame.
  if (st->moderation_dialog && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // Width 520; a zero height fits the contents every frame.
  ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoSavedSettings)) return;
  // Another place may have cleared the flag. The popup has begun by now, so EndPopup is still due
  // before returning.
  if (!st->moderation_dialog) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  if (g_mxu_moderation_count > 0) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(vec(theme->muted), "%s",
                       mxu_ui_tr("Names are only labels -- the list follows the account, so renaming does not "
                                 "escape it."));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
      ImGui::TableSetupColumn(mxu_ui_tr("Player"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableSetupColumn(mxu_ui_tr("State"), ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableHeadersRow();
      for (int i = 0; i < g_mxu_moderation_count; i++) {
        const MxuModerationEntry& row = g_mxu_moderation[i];
        // The Remove buttons share one label, so the row number has to tell them apart.
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        char label[96];
        mxu_net_shown(row.label[0] ? row.label : mxu_ui_tr("(unknown)"), label, sizeof label);
        ImGui::TextUnformatted(label);
        ImGui::TableSetColumnIndex(1);
        if (row.kind == 2)
          ImGui::TextColored(vec(theme->warning), "%s", mxu_ui_tr("Blocked"));
        else
          ImGui::TextColored(vec(theme->muted), "%s", mxu_ui_tr("Ignored"));
        ImGui::TableSetColumnIndex(2);
        const bool remove = ImGui::Button(mxu_ui_tr("Remove"), ImVec2(84, 0));
        // Before the break below, so the ID stack stays balanced when the loop ends early.
        ImGui::PopID();
        if (remove) {
          // The table changes under the loop: done for this frame.
          char id[40];
          // Copied first because row refers into the table, where the removal puts another player
          // in its place.
          table_id(row.account_id, id);
          mxu_net_moderation_set(id, nullptr, 0);
          break;
        }
      }
      ImGui::EndTable();
    }
  } else {
    ImGui::TextColored(vec(theme->muted), "%s", mxu_ui_tr("Nobody is ignored or blocked."));
    ImGui::TextColored(vec(theme->muted), "%s", mxu_ui_tr("Right-click a player's name to add one."));
  }
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Close"), ImVec2(120, 0))) {
    // Without clearing the flag the dialog would open again on the next frame.
    st->moderation_dialog = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
