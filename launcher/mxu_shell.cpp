// The launcher's root window and footer bar.
//
// Sections: page and room changes; decisions (header buttons, PLAY gate,
// reasons, footer); frame and header; body; footer; the window.
#include "launcher/mxu_shell.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/arcade_draw.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_emoji.h"
#include "launcher/mxu_job.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_patch.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_ui_pages.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_assist.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_identity.h"
#include "launcher/net/mxu_net_text.h"
#include "launcher/net/mxu_net_room.h"

namespace {

// Both draw_body, which leaves this much room below the body, and the footer's own vertical
// centring use this height. If the two differed, the footer would overlap the body or push the
// window into scrolling.
const float kFooterHeight = 92.0f;

// Takes 0xRRGGBB and gives an opaque colour: 0x4BC3FA becomes red 75, green 195, blue 250.
ImU32 rgb(u32 c) { return IM_COL32(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, 255); }
// Passes a theme colour on as a pointer to its first component, so the receiver depends on r
// coming first with the other components directly behind it. The pointer is valid for as long as
// the colour itself.
const float* col(const MxuColor& c) { return &c.r; }

}  // namespace

// ---- page and room changes --------------------------------------------------------

void mxu_shell_set_page(MxuLauncherState* st, MxuPage page) {
  // Tests the page being left, so it has to run before the assignment below. Choosing Lobbies
  // while already there keeps mode_applied; moving to another page clears it.
  if (st->page == MXU_PAGE_LOBBIES && page != MXU_PAGE_LOBBIES) st->mode_applied = 0;
  st->page = page;
}

void mxu_shell_set_room(MxuLauncherState* st, bool on) {
  // Callers set the flag freely, even several times in a row. This early return means room_notify
  // hears about real changes only.
  if (on == (st->room_flag != 0)) return;
  // The flag is stored before the callback runs, so a callback that reads the state sees the new
  // value.
  st->room_flag = on ? 1 : 0;
  if (st->room_notify) st->room_notify(on ? 1 : 0);
}

// ---- decisions ------------------------------------------------------------------------

int mxu_shell_header_buttons(const MxuLauncherState* st, MxuHeaderButton out[4]) {
  // Fills out from the front and returns the count. Settings is unconditional, so the result is 1
  // to 4, which is what the array holds; a fifth button needs a larger array here and in
  // draw_header.
  int n = 0;
  out[n++] = {"Settings", MXU_PAGE_SETTINGS};
  if (st->mods_service) out[n++] = {"Mods", MXU_PAGE_MODS};
  if (st->assist_mode) out[n++] = {"Assist Tools", MXU_PAGE_ASSIST_TOOLS};
  if (st->credits_text && *st->credits_text) out[n++] = {"Credits", MXU_PAGE_CREDITS};
  return n;
}

float mxu_shell_header_button_width() {
  // One width serves all the header buttons. A "Settings" translation 90 px wide gives 90 + 32 =
  // 122, while a 60 px one falls back to the 110 minimum. Measuring needs a current ImGui font.
  return std::max(110.0f, ImGui::CalcTextSize(mxu_ui_tr("Settings")).x + 32.0f);
}

static bool has_real_file(const MxuLauncherState* st) {
  // A size text of "--" counts as having no file, even when a game is marked as selected.
  return st->game_selected && strcmp(st->file_size_text, "--") != 0;
}

static bool disc_refused(const MxuLauncherState* st) {
  // Status 0 and 3 block a disc. On a cartridge console, or with no console set, the status is
  // ignored and nothing is refused.
  return st->console && st->console->is_disc && (st->disc_status == 0 || st->disc_status == 3);
}

// True when the one thing standing in the way of PLAY is the chosen BIOS. The button then stays
// enabled, and play_card answers the click by asking about the BIOS rather than launching.
bool mxu_shell_bios_gate(const MxuLauncherState* st) {
  if (!st->needs_bios || st->job_running || !has_real_file(st) || disc_refused(st)) return false;
  // Without a picked BIOS path there is nothing to build, so the gate stays shut and
  // mxu_shell_play_reason can ask for a BIOS instead.
  if (!st->settings.bios_path[0]) return false;
  // With a named BIOS just the pending build opens the gate; a BIOS that is merely not ok is
  // reported as a reason. Without a name, either condition opens it.
  if (st->bios_name && *st->bios_name) return st->bios_needs_build != 0;
  return st->bios_needs_build || !st->bios_ok;
}

bool mxu_shell_play_enabled(const MxuLauncherState* st) { return mxu_model_can_launch(st) || mxu_shell_bios_gate(st); }

// Explains a disabled PLAY button, with the first matching cause winning: named BIOS, refused
// disc, running job, file verdict, then a general request. Both buffers are always terminated, and
// l2 stays empty unless there is a verdict text to quote.
void mxu_shell_play_reason(const MxuLauncherState* st, char* l1, size_t n1, char* l2, size_t n2) {
  // A null or empty noun reads as "ROM", so the sentences below never have a hole in them.
  const char* noun = st->media_noun && *st->media_noun ? st->media_noun : "ROM";
  l1[0] = 0;
  l2[0] = 0;
  if (st->bios_name && *st->bios_name && st->needs_bios && !st->bios_ok) {
    if (!st->settings.bios_path[0])
      snprintf(l1, n1, "Select the %s first", st->bios_name);
    else
      snprintf(l1, n1, "%s", "Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
    return;
  }
  if (has_real_file(st)) {
    if (disc_refused(st)) {
      snprintf(l1, n1, "Select a verified %s first", noun);
    } else if (st->job_running) {
      snprintf(l1, n1, "%s", "Wait for the current setup job to finish");
    } else if (st->verdict_text[0]) {
      // Each format takes exactly one %s, the noun, because the result is used as a snprintf
      // format below. With the noun "ROM", a wrong dump reads "Wrong ROM". A new verdict must keep
      // to that single argument.
      const char* fmt = st->verdict == MXU_VERDICT_VERIFIED       ? "%s verified"
                        : st->verdict == MXU_VERDICT_NOT_VERIFIED ? "%s not verified"
                        : st->verdict == MXU_VERDICT_WRONG_DUMP   ? "Wrong %s"
                        : st->verdict == MXU_VERDICT_ARCHIVE      ? "Archive, not a %s"
                        : st->verdict == MXU_VERDICT_UNREADABLE   ? "%s unreadable"
                                                                  : "%s not recognized";
      snprintf(l1, n1, fmt, noun);
      snprintf(l2, n2, "%s", st->verdict_text);
    } else {
      snprintf(l1, n1, "Select a valid %s first", noun);
    }
    return;
  }
  snprintf(l1, n1, "Select a valid %s first", noun);
}

// Picks the button left of PLAY: 0 for none, 1 for QUIT GAME, 2 for NETPLAY. A resumable game wins
// over netplay, and the three netplay pages tested first show neither.
int mxu_shell_footer_left(const MxuLauncherState* st) {
  const MxuPage p = st->page;
  if (p == MXU_PAGE_LOBBIES || p == MXU_PAGE_LOBBY_ROOM || p == MXU_PAGE_NETPLAY_MODE) return 0;
  if (st->opt_resume) return 1;
  if (st->netplay_enabled && (p == MXU_PAGE_DASHBOARD || p == MXU_PAGE_SETTINGS || p == MXU_PAGE_CONTROLLER_CONFIG))
    return 2;
  return 0;
}

// Lobbies and the lobby room draw their own footers; the remaining pages share the generic one.
// The branches in mxu_shell_footer must stay in step with this test.
bool mxu_shell_footer_generic(const MxuLauncherState* st) {
  return st->page != MXU_PAGE_LOBBIES && st->page != MXU_PAGE_LOBBY_ROOM;
}

bool mxu_shell_footer_has_play(const MxuLauncherState* st) {
  return mxu_shell_footer_generic(st) && st->page != MXU_PAGE_NETPLAY_MODE;
}

const char* mxu_shell_credits_text(const MxuLauncherState* st) {
  return st->credits_text && *st->credits_text ? st->credits_text : "Credits have not been supplied for this title.";
}

// Holds the dialogs back once a commit job is armed or asked to start; no commit job at all means
// they are allowed. The wizard is skipped along with them, so the job poll at the end of
// mxu_shell_root_window takes over meanwhile.
bool mxu_shell_dialogs_allowed() {
  return !(g_mxu_commit_job && (g_mxu_commit_job->armed || g_mxu_commit_job->start_requested));
}

// ---- frame and header -----------------------------------------------------------------------

namespace {

void draw_frame_decoration() {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
  // The draw list works in screen coordinates, hence the window position added to each corner. The
  // outline sits 8 px inside the window edge.
  list->AddRect(ImVec2(p.x + 8, p.y + 8), ImVec2(p.x + s.x - 8, p.y + s.y - 8), rgb(0x4BC3FA), 0, 0, 2.0f);
  for (int i = 0; i < 12; i++) {
    // Squares of 7 px with 12 px gaps step by 19 px, so the twelfth starts at 24 + 11 * 19 = 233
    // px. Squares 0, 3, 6 and 9 get the accent colour.
    const float x = p.x + 24 + i * (7 + 12), y = p.y + s.y - 23;
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + 7, y + 7), rgb(i % 3 == 0 ? 0xF0552D : 0x37A5F5));
  }
}

// Keeps the page in line with the lobby membership, once a frame and in both directions. It runs
// before the header, body and footer are drawn, so all three work from the corrected page.
void lobby_follow_up(MxuLauncherState* st) {
  if (!st->netplay_enabled) return;
  const MxuNetService* net = st->net_service;
  // Without the slot, the LAN room byte is the cached "in a room" answer.
  const bool in_lobby = net && net->in_lobby ? net->in_lobby(net->user_data) != 0 : st->lan_room != 0;
  // This applies from whatever page is showing: while the player is in a lobby, a move to another
  // page lasts until the next frame.
  if (in_lobby && st->page != MXU_PAGE_LOBBY_ROOM) {
    mxu_shell_set_room(st, true);
    mxu_shell_set_page(st, MXU_PAGE_LOBBY_ROOM);
  } else if (!in_lobby && st->page == MXU_PAGE_LOBBY_ROOM) {
    // Ends the LAN membership and drops the two flags with it, so neither outlives the room they
    // were raised in.
    st->lan_room = 0;
    st->room_settings_dialog = 0;
    st->offer_popup = 0;
    // The room flag stays on because Lobbies still counts as netplay. It goes off when Back leads
    // to the dashboard.
    mxu_shell_set_room(st, true);
    mxu_shell_set_page(st, MXU_PAGE_LOBBIES);
  }
}

bool header_button(const char* label, float w) { return ImGui::Button(mxu_ui_tr(label), ImVec2(w, 34)); }

void draw_header(MxuLauncherState* st, const MxuTheme* t) {
  const float line_y = ImGui::GetCursorPosY();
  // Matches the 1.55 font scale set for the title further down; change both together or the
  // picture is centred against the wrong height.
  const float title_h = ImGui::GetFontSize() * 1.55f;
  const MxuTexture& brand = g_mxu_textures.brand;
  if (brand.id) {
    float e = 44, d = 33;
    const MxuConsoleDesc* c = st->console;
    if (c && c->brand_picture && *c->brand_picture && brand.height > 0) {
      d = 32;
      // Scales the console's picture to 32 px high and caps the width: 256 x 64 gives 128 px,
      // while 512 x 64 would give 256 and is cut to 130.
      e = std::min(130.0f, 32.0f * (float)brand.width / (float)brand.height);
    }
    // Centres the picture on the title line. A 24 px font makes the title 37.2 px high, so a 33 px
    // picture moves down 2.1 px; a picture taller than the title is not moved up.
    ImGui::SetCursorPosY(line_y + std::max(0.0f, (title_h - d) * 0.5f));
    mxu_ui_image_fit(&brand, e, d);
    ImGui::SameLine(0, 12);
    // SameLine returns to the picture's shifted line, so the title's own height has to be
    // restored.
    ImGui::SetCursorPosY(line_y);
  }
  // The group makes title and wordmark a single item, so the cursor position after it covers both
  // lines.
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  ImGui::TextUnformatted(st->title ? st->title : "(null)");
  ImGui::SetWindowFontScale(1.0f);
  const MxuTexture& word = g_mxu_textures.wordmark;
  if (word.id && word.width > 0) {
    ImGui::Dummy(ImVec2(0, 2));
    // A texture with a width but no height still reserves the wordmark's 240 x 20 space, which
    // avoids scaling by a zero height.
    if (word.height == 0)
      ImGui::Dummy(ImVec2(240, 20));
    else
      mxu_ui_image_fit(&word, 240, 20);
  } else if (st->console_name && *st->console_name) {
    ImGui::TextColored(ImVec4(t->muted.r, t->muted.g, t->muted.b, t->muted.a), "%s", st->console_name);
  }
  ImGui::EndGroup();
  const float after_group_y = ImGui::GetCursorPosY();

  const float right = ImGui::GetWindowContentRegionMax().x;
  // Right-aligns a block of the given total width on the title line. Callers must add up their
  // buttons and gaps exactly, or the last one misses the edge.
  auto place = [&](float total) {
    ImGui::SameLine();
    ImGui::SetCursorPos(ImVec2(right - total, line_y));
  };
  // Taken once, so a click that changes the page cannot switch branches halfway through the
  // header. The body, drawn later in the same frame, already shows the new page.
  const MxuPage page = st->page;
  if (page == MXU_PAGE_DASHBOARD) {
    MxuHeaderButton b[4];
    const int n = mxu_shell_header_buttons(st, b);
    const float w = mxu_shell_header_button_width();
    // Four buttons of 110 px with three gaps of 6 px need 458 px.
    place(n * w + (n - 1) * 6);
    for (int i = 0; i < n; i++) {
      if (i) ImGui::SameLine(0, 6);
      if (header_button(b[i].label, w)) mxu_shell_set_page(st, b[i].page);
    }
  } else if (page == MXU_PAGE_LOBBY_ROOM) {
    const char* text = mxu_ui_tr("LOBBY");
    const ImVec2 ts = ImGui::CalcTextSize(text);
    place(ts.x);
    ImGui::SetCursorPosY(line_y + (34 - ts.y) * 0.5f);
    ImGui::TextColored(ImVec4(t->header.r, t->header.g, t->header.b, t->header.a), "%s", text);
  } else {
    const bool name_button =
        st->netplay_enabled && (page == MXU_PAGE_LOBBIES || page == MXU_PAGE_NETPLAY_MODE);
    if (name_button) {
      const MxuNetService* net = st->net_service;
      const char* signed_in = nullptr;
      // The service's name counts only in sign-in state 2 and when it is not empty. Otherwise the
      // saved player name is shown, and after that the prompt text.
      if (net && net->sign_in_state && net->sign_in_state(net->user_data) == 2 && net->get_signed_in_name) {
        signed_in = net->get_signed_in_name(net->user_data);
        if (signed_in && !*signed_in) signed_in = nullptr;
      }
      const char* name = signed_in         ? signed_in
                         : st->settings.player_name[0] ? st->settings.player_name
                                                       : mxu_ui_tr("Set player name");
      // The signed-in name is the service's text: a label of ours with a fixed id.
      char label[128];
      mxu_net_widget_label(name, "player_name", label, sizeof label);
      place(170 + 6 + 110);
      ImGui::PushID("player_name");
      if (ImGui::Button(label, ImVec2(170, 34))) {
        // Seeds the editor with the real name, not the "Set player name" prompt: with neither name
        // set, the field starts empty. The old message is cleared so it does not greet the next
        // edit.
        mxu_model_copy_text(st->name_edit, sizeof st->name_edit, signed_in ? signed_in : st->settings.player_name);
        st->name_message[0] = 0;
        st->name_prompt = 1;
      }
      ImGui::PopID();
      ImGui::SameLine(0, 6);
    } else {
      place(110);
    }
    if (header_button("< Back", 110)) {
      // Lobbies and sign-in go back one step, to the netplay mode page, and keep the room flag.
      // Other pages, the mode page included, return to the dashboard and switch it off.
      if (page == MXU_PAGE_LOBBIES || page == MXU_PAGE_SIGN_IN) {
        mxu_shell_set_room(st, true);
        mxu_shell_set_page(st, MXU_PAGE_NETPLAY_MODE);
      } else {
        mxu_shell_set_room(st, false);
        mxu_shell_set_page(st, MXU_PAGE_DASHBOARD);
      }
    }
  }
  // Starts the rule below whichever is taller, the title group or the 34 px buttons.
  ImGui::SetCursorPosY(std::max(after_group_y, line_y + 34 + ImGui::GetStyle().ItemSpacing.y));

  // The glowing rule.
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 b(a.x + width, a.y + 2);
  mxu_ui_glow_rings(list, a, b, 0, col(t->header), 0.5f, 3);
  // Corners run clockwise from the top left, so the rule is bright at the left end and fades to
  // 0.15 at the right.
  list->AddRectFilledMultiColor(a, b, mxu_ui_color(col(t->header), 0.9f), mxu_ui_color(col(t->header), 0.15f),
                                mxu_ui_color(col(t->header), 0.15f), mxu_ui_color(col(t->header), 0.9f));
  // Drawing through the draw list does not move the layout cursor; these two items reserve the
  // rule's height and the gap under it.
  ImGui::Dummy(ImVec2(width, 2));
  ImGui::Dummy(ImVec2(0, 12));
}

// ---- body ------------------------------------------------------------------------------------

void credits_page(MxuLauncherState* st, const MxuTheme* t) {
  if (mxu_ui_begin_child("credits_page", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_WINDOW_PADDING, 0)) {
    mxu_ui_section_header(mxu_ui_tr("CREDITS"));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t->text_color.r, t->text_color.g, t->text_color.b, t->text_color.a));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(mxu_shell_credits_text(st));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
  // Balances the colour that mxu_ui_begin_child leaves pushed. Like EndChild, it must run even
  // when the child reports that nothing is visible.
  ImGui::PopStyleColor();
}

void draw_body(MxuLauncherState* st, const MxuTheme* t, float window_width) {
  // The footer follows after one item spacing; the window must not scroll.
  const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - kFooterHeight - ImGui::GetStyle().ItemSpacing.y);
  if (mxu_ui_begin_child("body", ImVec2(0, h), MXU_CHILD_NONE, 0)) {
    switch (st->page) {
      case MXU_PAGE_DASHBOARD: mxu_page_dashboard(st, t, (int)window_width); break;
      case MXU_PAGE_SETTINGS: mxu_page_settings_column(st, t); break;
      case MXU_PAGE_CONTROLLER_CONFIG: {
        // The controller page comes from the console's own panel list. No console, no matching
        // panel or a panel without a draw function leaves the body empty.
        const MxuPanelDesc* panel =
            mxu_page_find_panel(st->console ? st->console->controller_panels : nullptr, "controller_config", st);
        if (panel && panel->draw) panel->draw(st, t);
        break;
      }
      case MXU_PAGE_LOBBIES: mxu_net_page_lobbies(st, t); break;
      case MXU_PAGE_MODS: mxu_mods_page(st, t); break;
      case MXU_PAGE_ASSIST_TOOLS: assist_tools_page(st, t); break;
      case MXU_PAGE_CREDITS: credits_page(st, t); break;
      case MXU_PAGE_LOBBY_ROOM: mxu_net_page_room(st, t); break;
      case MXU_PAGE_NETPLAY_MODE: mxu_net_page_mode(st, t); break;
      case MXU_PAGE_SIGN_IN: mxu_net_page_sign_in(st, t); break;
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// ---- footer ------------------------------------------------------------------------------------

// Gamepad B or Start pressed this frame on any controller.
bool pad_focus_pressed() {
  // Remembers the buttons of the previous call, so this must be called at most once a frame; a
  // second call would find no new press.
  static u32 prev = 0;
  u32 now = 0;
  // All pads are merged into one set of bits. B on one pad is therefore not seen as new while
  // another pad already holds B.
  for (int i = 0; i < g_mxu_pad_device_count; i++) now |= mxu_platform_pad_buttons(g_mxu_pad_devices[i].instance_id);
  const u32 mask = 1u << SDL_CONTROLLER_BUTTON_B | 1u << SDL_CONTROLLER_BUTTON_START;
  const bool pressed = (now & ~prev & mask) != 0;
  prev = now;
  return pressed;
}

void netplay_footer(MxuLauncherState* st, const MxuTheme* t, float top, float width) {
  const MxuNetService* net = st->net_service;
  // Each service slot is optional. A missing one reads as 0, which gives a disabled, unqueued
  // automatch button instead of a call through null.
  const bool supported = net && net->automatch_available;
  const bool available = supported && net->automatch_available(net->user_data) != 0;
  const int state = net && net->automatch_state ? net->automatch_state(net->user_data) : 0;
  // State 1 is waiting in the queue; 2 and 3 both count as an open offer, which disables the
  // button until it is answered.
  const bool queued = state == 1, offer = state == 2 || state == 3;
  const int waiting = net && net->automatch_info ? net->automatch_info(net->user_data) : 0;
  const int secs = net && net->automatch_seconds ? net->automatch_seconds(net->user_data) : 0;
  char raw[64], label[80];
  if (queued)
    snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s %d:%02d", mxu_ui_tr("Queued"), secs / 60, secs % 60);
  else
    snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s", mxu_ui_tr("Automatch"));
  mxu_emoji_to_pua(raw, label, sizeof label);
  // The first obstacle that applies is named, in the same order that decides enabled below. Keep
  // the two together, or the tooltip will contradict the button.
  const char* tip = !supported  ? "This build has no automatch support yet"
                    : !available ? "This lobby server does not offer automatch"
                    : offer      ? "Answer the match offer to continue"
                    : queued     ? (waiting > 0 ? "Others are waiting in this queue - click to leave"
                                                : "Nobody else is waiting yet - click to leave")
                                 : "Queue for a match against anyone else waiting";
  const bool enabled = available && !offer;
  // Shared by the wide row, as a glowing card, and the narrow menu, as a list entry, so label,
  // tooltip and click behave alike in both.
  auto automatch = [&](ImVec2 size, bool card) {
    bool pressed;
    if (card) {
      pressed = mxu_ui_glow_button("##np_automatch", label, size, enabled, false);
    } else {
      ImGui::BeginDisabled(!enabled);
      pressed = ImGui::Selectable(label);
      ImGui::EndDisabled();
    }
    // Disabled items normally report no hover; the flag lets the tooltip explain why the button
    // cannot be used.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", mxu_ui_tr(tip));
    if (pressed && enabled) mxu_net_automatch_toggle(st);
  };
  auto network_settings = [&]() {
    const char* url = net && net->get_lobby_url ? net->get_lobby_url(net->user_data) : nullptr;
    // Refills the edit field from the service each time the dialog opens, discarding text left
    // from an earlier visit. No address gives an empty field.
    mxu_model_copy_text(st->lobby_url, sizeof st->lobby_url, url ? url : "");
    st->settings_dialog = 1;
  };
  const char* refresh_tip = "Reload server lobbies and rescan LAN/Direct IP";
  ImGui::SetCursorPosY(top);
  // The full row takes 190 + 10 + 170 + 10 + 120 = 500 px on the left and 190 on the right, 690 in
  // all, so at 708 px 18 px remain between them. Narrower windows get the popup menu.
  if (width < 708) {
    if (ImGui::Button("Actions##np_footer", ImVec2(160, 46))) ImGui::OpenPopup("##netplay_footer_menu");
    if (ImGui::BeginPopup("##netplay_footer_menu")) {
      ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168));
      if (ImGui::Selectable(mxu_ui_tr("Host Lobby"))) mxu_net_open_host_dialog(st);
      if (ImGui::Selectable(mxu_ui_tr("Network Settings"))) network_settings();
      if (ImGui::Selectable(mxu_ui_tr("Refresh"))) mxu_net_apply_mode(st);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr(refresh_tip));
      // In net mode 1 joining is direct, so this entry replaces automatch; the wide row makes the
      // same choice.
      if (st->net_mode == 1) {
        if (ImGui::Selectable(mxu_ui_tr("Join Direct"))) {
          st->direct_dialog = 1;
          ImGui::CloseCurrentPopup();
        }
      } else {
        automatch(ImVec2(0, 0), false);
      }
      ImGui::EndChild();
      ImGui::EndPopup();
    }
    return;
  }
  const float x0 = ImGui::GetCursorPosX();
  if (mxu_ui_glow_button("##np_host", mxu_ui_tr("Host Lobby"), ImVec2(190, 46), true, false)) mxu_net_open_host_dialog(st);
  ImGui::SameLine(0, 10);
  if (ImGui::Button(mxu_ui_tr("Network Settings"), ImVec2(170, 46))) network_settings();
  ImGui::SameLine(0, 10);
  if (ImGui::Button(mxu_ui_tr("Refresh"), ImVec2(120, 46))) mxu_net_apply_mode(st);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr(refresh_tip));
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(x0 + width - 190, top));
  if (st->net_mode == 1) {
    if (ImGui::Button(mxu_ui_tr("Join Direct"), ImVec2(190, 46))) st->direct_dialog = 1;
  } else {
    automatch(ImVec2(190, 46), true);
    if (queued) {
      char w[32];
      snprintf(w, sizeof w, "%d waiting", waiting);
      const float tw = ImGui::CalcTextSize(w).x;
      // Centres the count under the 190 px card: a 60 px text starts 65 px in from its left edge,
      // 2 px below it.
      ImGui::SetCursorPos(ImVec2(x0 + width - 190 + (190 - tw) * 0.5f, top + 46 + 2));
      ImGui::TextColored(ImVec4(t->muted.r, t->muted.g, t->muted.b, t->muted.a), "%s", w);
    }
  }
}

void play_card(MxuLauncherState* st, float x, float top) {
  const bool enabled = mxu_shell_play_enabled(st);
  ImGui::SetCursorPos(ImVec2(x, top));
  const char* label = mxu_ui_tr(st->opt_resume ? "RESUME" : "PLAY");
  if (mxu_ui_glow_button("##play", label, ImVec2(210, 46), enabled, false)) {
    // The gate is checked first because it also enables the button. Launching here would start the
    // game without the BIOS build it still needs.
    if (mxu_shell_bios_gate(st)) {
      st->ask_bios_not_ready = 1;
    } else if (mxu_patch_prepare(st)) {
      mxu_mods_commit_on_play(st);
    } else if (st->opt_rom_patch && st->settings.patch_path[0]) {
      mxu_shell_set_page(st, MXU_PAGE_MODS);
    }
  }
  if (enabled) ImGui::SetItemDefaultFocus();
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    char l1[160], l2[1024];
    mxu_shell_play_reason(st, l1, sizeof l1, l2, sizeof l2);
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    // The reason is one of our own sentences and goes through translation; the second line is the
    // verdict text and is shown as it stands.
    ImGui::TextUnformatted(mxu_ui_tr(l1));
    if (l2[0]) ImGui::TextUnformatted(l2);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    // A disabled button reports no press, so the raw mouse click over it is read instead and used
    // as a shortcut into setup.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && st->setup_enabled) st->setup_open = 1;
  }
}

}  // namespace

void mxu_shell_footer(MxuLauncherState* st, const MxuTheme* t, float height) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float width = ImGui::GetContentRegionAvail().x;
  // Both coordinate systems are needed: the draw list takes the screen position, while the cursor
  // calls take the window-local one.
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float x0 = ImGui::GetCursorPosX(), y0 = ImGui::GetCursorPosY();
  const ImU32 left = mxu_ui_color(col(t->border_color), 0.2f), right = mxu_ui_color(col(t->header), 0.7f);
  list->AddRectFilledMultiColor(a, ImVec2(a.x + width, a.y + 1.5f), left, right, right, left);
  // Centres the 46 px buttons under the 1.5 px rule. At a height of 92 that is 1.5 + 44.5 / 2 =
  // 23.75 px below the footer's top.
  const float top = y0 + 1.5f + (height - 1.5f - 46) / 2;

  if (st->page == MXU_PAGE_SETTINGS && st->has_default_settings) {
    // The extra 6 px centre this 34 px button against the 46 px ones beside it.
    ImGui::SetCursorPos(ImVec2(x0, top + 6));
    if (ImGui::Button(mxu_ui_tr("Restore Defaults"), ImVec2(150, 34))) mxu_confirm_request_restore(st);
  }
  if (st->page == MXU_PAGE_LOBBY_ROOM) {
    mxu_net_room_footer(st, t, x0, top, 46, width);
  } else if (st->page == MXU_PAGE_LOBBIES) {
    ImGui::SetCursorPosX(x0);
    netplay_footer(st, t, top, width);
  } else {
    const ImGuiIO& io = ImGui::GetIO();
    const bool backspace = ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Backspace], false);
    // Read before the condition below rather than inside it, where short-circuiting could skip the
    // call and leave the remembered buttons out of date.
    const bool pad = pad_focus_pressed();
    // Backspace, B or Start moves the focus to the footer, but not while a text field, an active
    // item or an open popup may want the same key.
    const bool focus = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                       !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
                       (backspace || pad);
    const float play_x = x0 + width - 210;
    const int left_button = mxu_shell_footer_left(st);
    if (left_button) {
      ImGui::SetCursorPos(ImVec2(play_x - 12 - 170, top));
      // Applies to the next item submitted, so nothing may come between this and the button.
      // Without a left button, PLAY takes the focus instead.
      if (focus) ImGui::SetKeyboardFocusHere();
      if (left_button == 1) {
        if (ImGui::Button(mxu_ui_tr("QUIT GAME"), ImVec2(170, 46))) st->action = MXU_ACTION_QUIT;
      } else if (ImGui::Button(mxu_ui_tr("NETPLAY"), ImVec2(170, 46))) {
        mxu_shell_set_room(st, true);
        mxu_shell_set_page(st, MXU_PAGE_NETPLAY_MODE);
      }
    }
    if (mxu_shell_footer_has_play(st)) {
      if (focus && !left_button) ImGui::SetKeyboardFocusHere();
      play_card(st, play_x, top);
    }
  }
}

// ---- the window ----------------------------------------------------------------------------------

void mxu_shell_root_window(MxuLauncherState* st, const MxuTheme* t, float w, float h, ArcadeMenuState* arcade) {
  // The setup wizard polls the job; a job it never sees (an FMV job started
  // without setup) is collected here instead, once a frame.
  const uint64_t polls = mxu_job_poll_count();
  // The arcade menu replaces the whole window, dialogs included, so the fallback poll has to be
  // repeated before this return.
  if (st->arcade_hook) {
    arcade_menu_screen(st, arcade);
    if (st->job_running && mxu_job_poll_count() == polls) mxu_job_poll(st);
    return;
  }
  (void)w;
  (void)h;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // The launcher window is fully transparent, so the background drawn here shows through it.
  mxu_ui_background(vp->Pos, vp->Size);
  ImGui::SetNextWindowBgAlpha(0.0f);
  ImGui::Begin("##launcher", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoSavedSettings);
  draw_frame_decoration();
  lobby_follow_up(st);
  draw_header(st, t);
  draw_body(st, t, w);
  mxu_shell_footer(st, t, kFooterHeight);
  if (mxu_shell_dialogs_allowed()) {
    mxu_setup_wizard(st, t);
    mxu_confirm_setup_dialogs(st, t);
    if (mxu_picker_builtin_open()) {
      mxu_picker_builtin_modal(st, t);
    }
    mxu_net_dialogs(st, t);
    mxu_confirm_restore_dialog(st, t);
  }
  // An unchanged count means nothing above has polled the job this frame. Comparing counts keeps
  // it to one poll when the wizard has already done it.
  if (st->job_running && mxu_job_poll_count() == polls) mxu_job_poll(st);
  ImGui::End();
}
