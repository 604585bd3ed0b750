// The chat panel (see the header).
#include "launcher/net/mxu_net_chat.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_moderation.h"
#include "launcher/net/mxu_net_text.h"

namespace {

ImVec4 vec(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// One line of the log (nothing for a hidden sender).
void draw_line(MxuLauncherState* st, const MxuTheme* t, int index, const MxuChatLine& line) {
  // System lines return before the moderation check and get no name and no player menu.
  if (line.system) {
    char text[640];
    mxu_net_shown(line.text, text, sizeof text);
    ImGui::TextColored(vec(t->colors[12]), "%s", text);
    return;
  }
  // Ignored and blocked senders are hidden; own lines never are.
  if (!line.own && line.account_id[0] && mxu_net_moderation_kind(line.account_id) != 0) return;
  char name[128], text[640];
  mxu_net_shown(line.name[0] ? line.name : "?", name, sizeof name);
  mxu_net_shown(line.text, text, sizeof text);
  // Scopes the ids of the player menu to this row, so that two lines by one sender do not share
  // them.
  ImGui::PushID(index);
  ImGui::TextColored(vec(t->colors[line.own ? 13 : 7]), "%s", name);
  if (!line.own) mxu_net_player_menu(st, t, line.account_id, line.name, line.message_id);
  ImGui::SameLine(0, 6);
  // Unformatted, so a "%" in a message is shown as it stands.
  ImGui::TextUnformatted(text);
  ImGui::PopID();
}

}  // namespace

void mxu_net_chat_panel(MxuLauncherState* st, const MxuTheme* t, const MxuChatSource* source, const char* id,
                        const char* title, const char* empty_text, const char* hint, const char* failure_text,
                        char* edit, int32_t* last_serial, uint8_t* refocus) {
  void* ud = source->user_data;
  ImGui::PushID(id);
  ImGui::TextColored(vec(t->colors[10]), "%s", mxu_ui_tr(title));
  ImGui::Spacing();

  const int n = source->count ? source->count(ud) : 0;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Height of the edit row below the log. With 400 px left, a padding of 3 and a 13 px font, the
  // row is 19 and the log gets 400 - 19 - 10 = 371. The log never goes under 80.
  const float frame_h = style.FramePadding.y * 2 + ImGui::GetFontSize();
  const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - frame_h - 10);
  if (ImGui::BeginChild("##chat_log", ImVec2(0, h), true)) {
    ImGui::PushTextWrapPos(0.0f);
    if (n < 1) ImGui::TextColored(vec(t->colors[12]), "%s", mxu_ui_tr(empty_text));
    // Stays false when no line could be read, so last_serial is then left alone.
    bool read = false;
    int32_t newest = 0;
    for (int i = 0; i < n; i++) {
      MxuChatLine line;
      memset(&line, 0, sizeof line);
      if (!source->get || !source->get(ud, i, &line)) continue;
      mxu_net_seal(&line);
      read = true;
      newest = line.serial;
      draw_line(st, t, i, line);
    }
    ImGui::PopTextWrapPos();
    // Once per new line: a user who scrolled up stays there until the next one.
    if (read && newest != *last_serial) {
      // Aims at the cursor, so it has to run after the last line and inside the child.
      ImGui::SetScrollHereY(1.0f);
      *last_serial = newest;
    }
  }
  // ImGui wants EndChild even when BeginChild returned false.
  ImGui::EndChild();

  // Focus goes to the next widget, so this must come right before the edit field.
  if (*refocus) {
    ImGui::SetKeyboardFocusHere();
    *refocus = 0;
  }
  // Leaves room for the 72 px Send button and the 8 px gap before it.
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - (72 + 8));
  const bool entered =
      ImGui::InputTextWithHint("##chat_edit", mxu_ui_tr(hint), edit, 256,
                               ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                               mxu_emoji_input_callback);
  if (entered) *refocus = 1;  // Enter drops the focus; the field takes it back
  ImGui::SameLine(0, 8);
  const bool send = ImGui::Button(mxu_ui_tr("Send"), ImVec2(72, 0));
  if (send || entered) {
    mxu_net_moderation_trim(edit);  // the same blanks as a list line
    if (edit[0]) {
      char raw[1024];
      mxu_emoji_from_pua(edit, raw);
      // A source without a send slot counts as a refusal. Clearing edit works here because Enter
      // or the click has already ended the editing; an active field would write its own copy back.
      if (source->send && source->send(ud, raw) == 0)
        edit[0] = 0;
      else
        mxu_net_status(st, "%s", mxu_ui_tr(failure_text));
    }
  }
  ImGui::PopID();
}
