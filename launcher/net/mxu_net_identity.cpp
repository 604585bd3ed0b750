// The netplay mode and sign-in pages, the Player Name dialog and the
// identity panel (see the header).
//
// Sections: the choice card; the mode page; the SIGN IN page; the sign-in
// block; the Player Name dialog; the identity panel.
#include "launcher/net/mxu_net_identity.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_model.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_text.h"
#include "launcher/pages/mxu_page.h"

namespace {

// Each frame these screens poll the service's sign-in state and branch on it: 1 while it is
// checking or waiting, 2 when signed in, 3 when it failed and may have an error text. The mode
// page sets net_mode and moves to LOBBIES, or to the SIGN IN page, which moves on through
// go_online once the state is 2. Both ways clear mode_applied, so that LOBBIES applies the new
// mode. The Player Name dialog draws the sign-in block first, and its answer decides which name
// Save changes. The wait timers live in g_mxu_net_locals and so outlast a frame.
ImVec4 vec(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A text of ours in a theme slot.
void colored(const MxuTheme* t, int slot, const char* text) {
  // Translation happens here, so callers pass the English text. The result is an argument of "%s",
  // so a percent sign in a translation is not read as a format.
  ImGui::TextColored(vec(t->colors[slot]), "%s", mxu_ui_tr(text));
}

// The same, wrapped at width from the cursor.
void wrapped(const MxuTheme* t, int slot, const char* text, float width) {
  // The wrap position is an x in the window and not a width, so the cursor's own x is added. A
  // block that starts at 300 with width 360 wraps at 660.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  colored(t, slot, text);
  ImGui::PopTextWrapPos();
}

// A service text (NULL reads as ""), shown safely, wrapped at width.
void service_text(const MxuTheme* t, int slot, const char* text, float width) {
  // Unlike colored, this does not translate. The text is drawn from a local copy of at most 640
  // bytes with its terminator, so a longer service text is cut.
  char shown[640];
  mxu_net_shown(text, shown, sizeof shown);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextColored(vec(t->colors[slot]), "%s", shown);
  ImGui::PopTextWrapPos();
}

// ImGui adds the style's item spacing around the dummy item, so the visible gap is larger than h.
void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The UI clock in seconds; never 0, which marks a wait not started.
double ui_now() { return std::max(ImGui::GetTime(), 1e-6); }

// Without a service or its callback the answer is 0, which the pages treat like a player who is
// not signed in and not waiting.
int sign_in_state(const MxuNetService* ns) { return ns && ns->sign_in_state ? ns->sign_in_state(ns->user_data) : 0; }

// Callers test the first character directly, so this has to give a string in every case; a missing
// service or callback gives an empty one.
const char* sign_in_error(const MxuNetService* ns) {
  return ns && ns->get_sign_in_error ? mxu_net_text(ns->get_sign_in_error(ns->user_data)) : "";
}

// The signed-in name copied out of the service ("" when none).
void signed_in_name(const MxuNetService* ns, char* out, size_t size) {
  mxu_model_copy_text(out, size, ns && ns->get_signed_in_name ? ns->get_signed_in_name(ns->user_data) : nullptr);
}

void go_online(MxuLauncherState* st) {
  // Mode 2 is online. Clearing mode_applied makes the LOBBIES page call mxu_net_apply_mode on its
  // next draw; without it the page would go on with the mode applied before.
  st->net_mode = 2;
  st->mode_applied = 0;
  mxu_net_status(st, "%s", mxu_ui_tr("Connecting to lobby server\xE2\x80\xA6"));
  mxu_net_goto_page(st, MXU_PAGE_LOBBIES);
}

const char kChecking[] = "Checking your saved sign-in\xE2\x80\xA6";
const char kWaitingDiscord[] = "Waiting for Discord\xE2\x80\xA6";
const char kRejected[] = "That name can't be used. Please pick another one.";

}  // namespace

// ---- the choice card ---------------------------------------------------------------------

bool mxu_net_choice_card(const MxuTheme* t, const char* id, const char* title, const char* text, float w, int style) {
  // Both cards name their button "##card", so the pushed id is what keeps their clicks apart.
  ImGui::PushID(id);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = 150;
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(w, h));
  // ImGui reports a disabled item as not hovered, so the online card stays in its idle colors
  // while the mode page holds it disabled.
  const bool hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + w, p.y + h);
  // Under the mouse the border takes slot 15 for style 0 and slot 7 for the other style; at rest
  // both use slot 6.
  const MxuColor& border = hot ? t->colors[style == 0 ? 15 : 7] : t->colors[6];
  list->AddRectFilled(p, q, mxu_ui_color(&t->colors[hot ? 3 : 2].r), 10);
  list->AddRect(p, q, mxu_ui_color(&border.r), 10, 0, hot ? 2.0f : 1.0f);
  // The texts are items of their own (no id), drawn over the button.
  ImGui::SetCursorScreenPos(ImVec2(p.x + 20, p.y + 18));
  // Title and text are drawn as given, so the caller translates them first.
  ImGui::TextColored(vec(t->colors[style == 0 ? 11 : 10]), "%s", title);
  ImGui::SetCursorScreenPos(ImVec2(p.x + 20, p.y + 50));
  // The text starts 20 from the left edge and wraps 48 before the right one: a card 420 wide
  // leaves 352 for it. The minimum of 1 keeps the wrap position to the right of the cursor on a
  // very narrow card.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, w - 20 - 48));
  ImGui::TextColored(vec(t->colors[12]), "%s", text);
  ImGui::PopTextWrapPos();
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + h));
  // ImGui adds the item spacing after this dummy, so it is taken off first: with a spacing of 8
  // the dummy is 6 high and the next item starts 14 below the card. A spacing above 14 leaves a
  // dummy of 0.
  ImGui::Dummy(ImVec2(0, std::max(0.0f, 14 - ImGui::GetStyle().ItemSpacing.y)));
  ImGui::PopID();
  return clicked;
}

// ---- the mode page ----------------------------------------------------------------------------

void mxu_net_page_mode(MxuLauncherState* st, const MxuTheme* t) {
  mxu_net_view_size_combo(st);
  // The service may be null here and the page still draws, so each later use tests it. Pumping
  // comes before the state is read, so that this frame can show what the pump brought in.
  MxuNetService* ns = mxu_net_ready(st);
  if (ns && ns->pump) ns->pump(ns->user_data);
  colored(t, 10, "NETPLAY");
  const float W = ImGui::GetContentRegionAvail().x;
  // Above 900 each card is 420 wide. Below that they share the width: 800 gives 385 each, and with
  // the gap of 24 between them they take 794.
  const float c = W > 900 ? 420 : (W - 30) / 2;
  ImGui::Spacing();
  wrapped(t, 12, "How do you want to play? You can change this any time by coming back here.", std::min(760.0f, W));
  gap(18);

  // Each card leaves the cursor below itself, so the start is kept to place the second card beside
  // the first and the sign-in line under both.
  const float x0 = ImGui::GetCursorPosX(), top = ImGui::GetCursorPosY();
  if (mxu_net_choice_card(t, "lan", mxu_ui_tr("LAN / Direct IP"),
                          mxu_ui_tr("Play with someone on your network, or connect straight to an address they give "
                                    "you. No account, no lobby server."),
                          c, 0)) {
    st->net_mode = 1;
    st->mode_applied = 0;
    st->status_line[0] = 0;
    mxu_net_goto_page(st, MXU_PAGE_LOBBIES);
  }

  ImGui::SetCursorPos(ImVec2(x0 + c + 24, top));
  // Sign-in counts as offered only when the state, begin and availability callbacks all exist and
  // the last answers nonzero. Otherwise the online card leads straight to LOBBIES as a guest.
  const bool offered = ns && ns->sign_in_state && ns->begin_sign_in && ns->sign_in_available &&
                       ns->sign_in_available(ns->user_data) != 0;
  const int state = sign_in_state(ns);
  double& since = g_mxu_net_locals.mode_wait_since;
  bool checking = false;
  if (offered && state == 1) {
    // The first frame in state 1 starts the clock. Started at 12.0, the card is still held at 16.9
    // and free again at 17.0, even if the service has not answered. Leaving state 1 sets the clock
    // to 0, so a later check gets its full wait.
    if (since == 0) since = ui_now();
    checking = ui_now() - since < 5.0;
  } else {
    since = 0;
  }
  const char* text = checking  ? kChecking
                     : offered ? "Find players on the lobby server. Sign in with Discord so your name is yours "
                                 "across sessions."
                               : "Find players on the lobby server. This server does not offer sign-in, so you "
                                 "will play as a guest.";
  // A disabled button does not report clicks, so the card answers false during the wait and the
  // page cannot change.
  ImGui::BeginDisabled(checking);
  const bool online = mxu_net_choice_card(t, "online", mxu_ui_tr("Online Netplay"), mxu_ui_tr(text), c, 1);
  ImGui::EndDisabled();
  if (online) {
    if (!offered || state == 2)
      go_online(st);
    else
      mxu_net_goto_page(st, MXU_PAGE_SIGN_IN);
  }

  // The line sits at a fixed height, 40 below the cards' 150, and does not depend on where the
  // second card left the cursor.
  ImGui::SetCursorPos(ImVec2(x0, top + 190));
  if (offered && state == 2) {
    colored(t, 12, "Signed in as");
    ImGui::SameLine(0, 6);
    char raw[128], name[128];
    signed_in_name(ns, raw, sizeof raw);
    mxu_net_shown(raw, name, sizeof name);
    ImGui::TextColored(vec(t->colors[13]), "%s", name);
  } else if (offered && state == 1) {
    colored(t, 12, checking ? kChecking : "Still checking your saved sign-in \xE2\x80\x94 you can continue as a guest.");
  } else if (offered && state == 3) {
    const char* err = sign_in_error(ns);
    char line[512];
    // The dash appears only when there is an error text to follow it. The joined line goes through
    // service_text because part of it comes from the service.
    snprintf(line, sizeof line, "%s%s%s", mxu_ui_tr("Not signed in"), *err ? " \xE2\x80\x94 " : "", err);
    service_text(t, 14, line, 760);
  }
}

// ---- the SIGN IN page ------------------------------------------------------------------------

void mxu_net_page_sign_in(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  void* ud = ns->user_data;
  if (ns->pump) ns->pump(ud);
  const int state = sign_in_state(ns);
  // Checked before anything is drawn, so a player who is already signed in passes straight through
  // to LOBBIES.
  if (state == 2) {
    go_online(st);
    return;
  }
  colored(t, 10, "SIGN IN");
  ImGui::Spacing();
  wrapped(t, 11,
          "Signing in with Discord gives you a name that is yours across sessions and devices, on this server and "
          "any other that uses it.",
          640);
  ImGui::Spacing();
  wrapped(t, 12,
          "Online play on this server needs an account. LAN and Direct IP do not \xE2\x80\x94 go back and pick those "
          "to play without signing in.",
          640);
  gap(16);
  double& since = g_mxu_net_locals.sign_in_wait_since;
  if (state == 1) {
    if (since == 0) since = ui_now();
    colored(t, 10, kWaitingDiscord);
    wrapped(t, 12, "Finish signing in on the page that opened in your browser. This screen will move on by itself.",
            640);
    if (ui_now() - since > 10.0) {
      ImGui::Spacing();
      colored(t, 12, "Still waiting. If the browser never opened, or you closed the page, start again:");
      ImGui::Spacing();
      if (ImGui::Button(mxu_ui_tr("Retry Discord Sign In"), ImVec2(240, 36))) {
        // Restarting the clock hides the retry button for another 10 seconds, so the new attempt
        // gets the same time as the first.
        since = ui_now();
        if (ns->begin_sign_in) ns->begin_sign_in(ud);
      }
    }
  } else {
    since = 0;
    if (ImGui::Button(mxu_ui_tr("Sign in with Discord"), ImVec2(240, 40)) && ns->begin_sign_in) ns->begin_sign_in(ud);
    const char* err = state == 3 ? sign_in_error(ns) : "";
    if (*err) {
      ImGui::Spacing();
      service_text(t, 14, err, 640);
    }
  }
  gap(20);
  if (ImGui::Button(mxu_ui_tr("Back"), ImVec2(120, 34))) mxu_net_goto_page(st, MXU_PAGE_NETPLAY_MODE);
}

// ---- the sign-in block ---------------------------------------------------------------------------

bool mxu_net_sign_in_widget(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  // False also tells the dialog to label and save its field as a plain player name. The begin and
  // sign-out callbacks are not required here; they are tested when their button is pressed.
  if (!ns || !ns->sign_in_state || !ns->sign_in_available || ns->sign_in_available(ns->user_data) == 0) return false;
  void* ud = ns->user_data;
  // Read once, so the drawn block and the returned answer agree within a frame. The effect of a
  // button press shows on the next one.
  const int state = ns->sign_in_state(ud);
  if (state == 2) {
    colored(t, 12, "Signed in as");
    ImGui::SameLine(0, 6);
    char raw[128], name[128];
    signed_in_name(ns, raw, sizeof raw);
    // A service that reports a signed-in player without a name still gets a visible text, the
    // words "Signed in".
    mxu_net_shown(raw[0] ? raw : mxu_ui_tr("Signed in"), name, sizeof name);
    ImGui::TextColored(vec(t->colors[13]), "%s", name);
    char handle[128];
    mxu_net_shown(ns->get_signed_in_handle ? ns->get_signed_in_handle(ud) : nullptr, handle, sizeof handle);
    if (handle[0]) {
      ImGui::SameLine(0, 6);
      ImGui::TextColored(vec(t->colors[12]), "@%s", handle);
    }
    if (ImGui::Button(mxu_ui_tr("Sign out"), ImVec2(120, 0))) {
      if (ns->sign_out) ns->sign_out(ud);
      // A message about the old name no longer applies once the identity has changed.
      st->name_message[0] = 0;
    }
  } else if (state == 1) {
    colored(t, 10, kWaitingDiscord);
    wrapped(t, 12, "Finish signing in on the page that opened in your browser, then come back here.", 360);
  } else {
    wrapped(t, 12,
            "Sign in with Discord so your name is yours across sessions. Optional \xE2\x80\x94 you can play as a "
            "guest.",
            360);
    if (ImGui::Button(mxu_ui_tr("Sign in with Discord"), ImVec2(200, 0))) {
      // 0 means the sign-in has started. Any other answer, or a missing callback, leaves a text in
      // name_message, which the dialog draws under its name field.
      if (ns->begin_sign_in && ns->begin_sign_in(ud) == 0) {
        st->name_message[0] = 0;
      } else {
        const char* err = sign_in_error(ns);
        mxu_net_plain(*err ? err : mxu_ui_tr("Could not start the sign-in."), st->name_message,
                      sizeof st->name_message);
      }
    }
    const char* err = state == 3 ? sign_in_error(ns) : "";
    if (*err) service_text(t, 14, err, 360);
  }
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  return state == 2;
}

// ---- the Player Name dialog ----------------------------------------------------------------------

namespace {

// Has to run between BeginPopupModal and EndPopup, because CloseCurrentPopup acts on the popup
// being drawn. The request is cleared as well, or the dialog would open again on the next frame.
void close_name_dialog(MxuLauncherState* st) {
  st->name_prompt = 0;
  st->name_message[0] = 0;
  ImGui::CloseCurrentPopup();
}

void cancel_name(MxuLauncherState* st, const MxuNetService* ns) {
  // The edit field goes back to the name in use, the signed-in one before the stored one, so
  // rejected or half-typed text is gone when the dialog opens again.
  char signed_name[64] = "";
  if (sign_in_state(ns) == 2) signed_in_name(ns, signed_name, sizeof signed_name);
  mxu_model_copy_text(st->name_edit, sizeof st->name_edit, signed_name[0] ? signed_name : st->settings.player_name);
  const bool nameless = !signed_name[0] && !st->settings.player_name[0];
  close_name_dialog(st);
  if (!nameless) return;
  // No name at all: netplay is left for the dashboard, and the LOBBIES page
  // asks again on the next visit.
  st->name_prompted = 0;
  mxu_shell_set_room(st, false);
  mxu_shell_set_page(st, MXU_PAGE_DASHBOARD);  // leaving LOBBIES clears mode_applied
}

void save_name(MxuLauncherState* st, const MxuNetService* ns, bool signed_in) {
  void* ud = ns->user_data;
  // Nonzero means the name is refused. The dialog stays open with the message, and nothing has
  // been stored at this point.
  if (ns->is_name_rejected && ns->is_name_rejected(ud, st->name_edit) != 0) {
    mxu_model_copy_text(st->name_message, sizeof st->name_message, mxu_ui_tr(kRejected));
    return;
  }
  if (signed_in) {
    // Here too nonzero is a refusal, and it returns before the name is passed on. The stored guest
    // name in the settings is left as it was.
    if (ns->set_display_name && ns->set_display_name(ud, st->name_edit) != 0) {
      mxu_model_copy_text(st->name_message, sizeof st->name_message, mxu_ui_tr(kRejected));
      return;
    }
    if (ns->set_player_name) ns->set_player_name(ud, st->name_edit);
  } else {
    char old_room[96];
    // Built before player_name is overwritten, as it needs the old name. With player "Red", a room
    // called "Red's Lobby" follows a rename to "Blue" and becomes "Blue's Lobby", while "Friday
    // Games" is kept. An empty room name is filled in too.
    snprintf(old_room, sizeof old_room, "%s's Lobby", st->settings.player_name);
    // A room name the player edited survives the new player name.
    const bool keep_room = st->lobby_name[0] && strcmp(st->lobby_name, old_room) != 0;
    mxu_model_copy_text(st->settings.player_name, sizeof st->settings.player_name, st->name_edit);
    if (!keep_room) {
      char signed_name[64] = "";
      if (sign_in_state(ns) == 2) signed_in_name(ns, signed_name, sizeof signed_name);
      snprintf(st->lobby_name, sizeof st->lobby_name, "%s's Lobby", signed_name[0] ? signed_name : st->settings.player_name);
    }
    if (ns->set_player_name) ns->set_player_name(ud, st->settings.player_name);
  }
  close_name_dialog(st);
}

}  // namespace

void mxu_net_dialog_player_name(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  const char* kTitle = "Player Name";
  // The request byte stays set while the dialog is open, so the popup is opened only when it is
  // not open yet.
  if (st->name_prompt && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  // Other code can close the dialog by clearing the request. EndPopup is still needed, since
  // BeginPopupModal returned true.
  if (!st->name_prompt) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  const bool signed_in = mxu_net_sign_in_widget(st, t);
  colored(t, 12, signed_in ? "Display name (other players see this)" : "Player name");
  ImGui::SetNextItemWidth(320);
  // With this flag the call is true only when Enter is pressed. Typing is noticed through
  // IsItemEdited below, which drops the old rejection as soon as the text changes.
  const bool entered =
      ImGui::InputText("##player_name", st->name_edit, sizeof st->name_edit, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemEdited()) st->name_message[0] = 0;
  if (st->name_message[0]) service_text(t, 14, st->name_message, 320);
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    cancel_name(st, ns);
  } else {
    ImGui::SameLine();
    const bool empty = st->name_edit[0] == 0;
    ImGui::BeginDisabled(empty);
    const bool save = ImGui::Button(mxu_ui_tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    // Enter does not pass through the disabled button, so the empty text is tested here as well.
    // This branch is skipped on the frame Cancel is pressed.
    if ((save || entered) && !empty) save_name(st, ns, signed_in);
  }
  ImGui::EndPopup();
}

// ---- the identity panel ----------------------------------------------------------------------------

int mxu_page_identity_visible(const MxuLauncherState* st) { return st->opt_identity ? 1 : 0; }

void mxu_page_identity_draw(MxuLauncherState* st, const MxuTheme* t) {
  // 1.86 has no auto-fitting child: the height measured the frame before.
  if (mxu_ui_begin_child("identity", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_WINDOW_PADDING | MXU_CHILD_AUTO_Y,
                         0)) {
    mxu_ui_section_header(mxu_ui_tr("ONLINE"));
    ImGui::TextColored(vec(t->text_color), "%s", mxu_ui_tr("Player name"));
    ImGui::SetNextItemWidth(-1.0f);
    // Edits the setting in place, with no Save step. It is a separate field from player_name,
    // which the dialog above changes.
    ImGui::InputTextWithHint("##identity_name", mxu_ui_tr("console default"), st->settings.online_name,
                             sizeof st->settings.online_name);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", mxu_ui_tr("The name other players see online (the console nickname). Leave empty for "
                                        "the default."));
    if (st->identity_text && *st->identity_text) {
      gap(4);
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextColored(vec(t->colors[12]), "%s", st->identity_text);
      ImGui::PopTextWrapPos();
    }
  }
  // ImGui needs EndChild even when the child reported nothing to draw, so this and the color pop
  // stay outside the if.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}
