// The settings page's input panel.
#include "launcher/pages/mxu_page_input.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

namespace {

// Draws up to three checkboxes that write straight into the launcher settings. The two for the
// multitap need a psx console with more than two players, while the stylus one depends on its own
// option. Changing the multitap also corrects the player index held in the launcher state, because
// the seat it points to may have gone.
bool psx_with_seats(const MxuLauncherState* st) {
  return st->console && !strcmp(st->console->id, "psx") && st->player_count > 2;
}

void checkbox_tip(const char* label, int32_t* value, const char* tip) {
  bool on = *value != 0;
  if (ImGui::Checkbox(mxu_ui_tr(label), &on)) *value = on ? 1 : 0;
  if (tip) mxu_ui_item_tooltip(mxu_ui_tr(tip), 320);
}

}  // namespace

// With index 4 and five players, the multitap on gives 5 seats and keeps 4; off gives 2 seats and
// returns 1.
int mxu_page_input_limit_player(int bind_player, int player_count, bool multitap_on) {
  const int seats = multitap_on ? std::min(player_count, 8) : 2;
  if (bind_player < seats) return bind_player;
  return seats > 0 ? seats - 1 : 0;
}

// Tests the same two conditions as the body, so a panel shown by this answer has at least one row.
int mxu_page_input_visible(const MxuLauncherState* st) { return psx_with_seats(st) || st->opt_input_extra; }

void mxu_page_input_body(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_section_header(mxu_ui_tr("INPUT"));
  bool row_before = false;
  if (psx_with_seats(st)) {
    const int32_t was = s.multitap;
    checkbox_tip("Multitap", &s.multitap,
                 "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller "
                 "ports. Netplay lobbies with 3 or more players always use multitap.");
    if (s.multitap != was) st->bind_player = mxu_page_input_limit_player(st->bind_player, st->player_count, s.multitap);
    row_before = true;
    if (st->pad_type_toggle || st->input_mode != 2) {
      ImGui::Dummy(ImVec2(0, t->item_gap));
      checkbox_tip("Multitap analog (hack)", &s.multitap_analog,
                   "Allow DualShock sticks on multitap tap seats (not faithful — many titles expect digital taps). "
                   "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
    }
  }
  if (st->opt_input_extra) {
    if (row_before) ImGui::Dummy(ImVec2(0, t->item_gap));
    bool on = s.stylus >= 0;
    // The sign is the switch: unticking stores -1 and ticking stores 1, so an earlier value such
    // as 2 does not come back.
    if (ImGui::Checkbox(mxu_ui_tr("Virtual Stylus"), &on)) s.stylus = s.stylus < 0 ? 1 : -1;
  }
}

void mxu_page_input_draw(MxuLauncherState* st, const MxuTheme* t) {
  if (mxu_ui_begin_child("input", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y, 0)) mxu_page_input_body(st, t);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}
