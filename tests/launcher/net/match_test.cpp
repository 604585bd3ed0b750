// Match settings and start: the automatic delay and prediction rows, the
// start's call order and its refusal, the clamped frame fields, a guest's
// panel following the host, and a LAN room's address split.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <climits>
#include <cstring>
#include <string>

#include "launcher/net/mxu_net_match.h"
#include "launcher/net/mxu_net_room.h"
#include "tests/launcher/net/room_fixture.h"

namespace {

using mxutest::member;

// Without rollback the expected delay runs from 4 up to 20, with rollback from 4 up to 10, so the
// same round trip can give different answers. Negative round trips count as the lowest step, and
// INT32_MAX must land on the upper limit instead of wrapping round.
TEST(MatchAuto, DelayAndPredictionRows) {
  struct Row {
    int32_t rtt;
    bool rollback;
    int delay;
  } rows[] = {{0, false, 4},   {100, false, 7}, {1000, false, 20}, {INT32_MAX, false, 20}, {-5, false, 4},
              {1, false, 4},   {49, true, 4},   {50, true, 5},     {79, true, 5},          {119, true, 7},
              {159, true, 8},  {199, true, 9},  {200, true, 10},   {INT32_MAX, true, 10},  {-1, true, 4}};
  for (const Row& r : rows) EXPECT_EQ(mxu_net_auto_delay(r.rtt, r.rollback), r.delay) << r.rtt << " " << r.rollback;
  // Prediction follows from the delay: 5 gives 9, delays 1 and 2 both give 6, and 20 gives 16.
  EXPECT_EQ(mxu_net_auto_prediction(5), 9);
  EXPECT_EQ(mxu_net_auto_prediction(1), 6);
  EXPECT_EQ(mxu_net_auto_prediction(2), 6);
  EXPECT_EQ(mxu_net_auto_prediction(20), 16);
}

TEST(MatchRoom, LanAddressSplitsAtTheLastColon) {
  char a[96], p[16];
  mxu_net_split_address("192.168.1.20:7790", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "192.168.1.20");
  EXPECT_STREQ(p, "7790");
  // An IPv6 address has colons of its own, so only the text after the last one, 7000, is the port.
  mxu_net_split_address("fe80::1:7000", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "fe80::1");
  EXPECT_STREQ(p, "7000");
  // Without a colon the whole text is the address and the port falls back to 7777; empty text gets
  // that port too.
  mxu_net_split_address("10.0.0.9", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "10.0.0.9");
  EXPECT_STREQ(p, "7777");
  mxu_net_split_address("", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(p, "7777");
}

struct Match : mxutest::RoomFrames {
  void panel(bool host) { mxu_net_match_settings_panel(st.get(), &theme, &table, host); }
  // Where the mouse hovers the item, else (-1, -1).
  ImVec2 find(ImGuiID id, bool host) {
    // ImGui knows what is hovered only once a frame is drawn, so each grid point costs a full
    // frame, up to 67 x 50 = 3350. An item lower than 6 pixels or narrower than 16 can slip
    // between the points.
    for (float y = 0; y < 400; y += 6)
      for (float x = 0; x < 800; x += 16) {
        page_frame([&] { panel(host); }, ImVec2(x, y));
        if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
      }
    return ImVec2(-1, -1);
  }
  // ImGui ids are seeded by their parent's, so the chain has to run window, field, item. The
  // window is found only after a frame has drawn it, so callers settle the panel first.
  ImGuiID field_id(const char* field) { return id_in(id_in(ImGui::FindWindowByName("page"), field), ""); }
};

// Berta's 50 decides here: with rollback it gives delay 5, and delay 5 gives prediction 9. Kenji's
// -1 must not disturb that. The settings have to reach the service before start_match.
TEST_F(Match, StartCallsInOrderThenLaunches) {
  room(true, {member("You", 1, 0), member("Berta", 1, 50), member("Kenji", 1, -1)}, 0);
  fake.seats[0].latency_ms = 900;  // this machine's own latency never counts
  st->rollback = 1;
  mxu_net_start_match(st.get(), &table);
  EXPECT_EQ(fake.order({"set_rollback", "set_input_delay", "set_input_prediction", "set_start_option", "start_match",
                        "launch_ready"}),
            "set_rollback(1) set_input_delay(5) set_input_prediction(9) set_start_option(1) start_match launch_ready");
  EXPECT_EQ(st->input_delay, 5);
  EXPECT_EQ(st->input_prediction, 9);
  EXPECT_STREQ(st->status_line, "Starting match\xE2\x80\xA6");
  // The launch record arrives; the room page takes it.
  fake.advance(1);
  settle([&] { mxu_net_page_room(st.get(), &theme); }, 1);
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  EXPECT_EQ(fake.acks, 1);
  EXPECT_EQ(st->settings.launch_record.session, fake.session);
}

// With rollback off, 100 gives delay 7 and no prediction is sent. With both manual flags set, the
// start sends neither value.
TEST_F(Match, ManualValuesAndDelaySyncAreKept) {
  room(true, {member("You"), member("Berta", 1, 100)}, 0);
  st->rollback = 0;
  mxu_net_start_match(st.get(), &table);
  EXPECT_EQ(fake.order({"set_input_delay", "set_input_prediction"}), "set_input_delay(7)") << "no prediction in sync";
  // Emptied so that the second check sees only the calls of the second start.
  fake.log.clear();
  st->manual_delay = 1;
  st->rollback = 1;
  st->manual_prediction = 1;
  mxu_net_start_match(st.get(), &table);
  EXPECT_EQ(fake.order({"set_input_delay", "set_input_prediction"}), "");
}

TEST_F(Match, ARefusedStartSaysSo) {
  room(true, {member("You"), member("Berta")}, 0);
  fake.int_answer["start_match"] = 3;
  mxu_net_start_match(st.get(), &table);
  EXPECT_STREQ(st->status_line, "Could not start lobby (need at least two players, or server rejected start).");
  // A service without this function must end in the same message as one that answers nonzero. The
  // status line is emptied first, or the text left from the first refusal would satisfy the check.
  table.start_match = nullptr;
  st->status_line[0] = 0;
  mxu_net_start_match(st.get(), &table);
  EXPECT_STREQ(st->status_line, "Could not start lobby (need at least two players, or server rejected start).");
}

// Each value is checked in the launcher state and in the fake service, so the number sent is the
// clamped one: 25 becomes 20 and 1 becomes 2.
TEST_F(Match, TypedFramesAreClamped) {
  room(true, {member("You"), member("Berta")}, 0);
  st->manual_delay = 1;
  st->manual_prediction = 1;
  fake.rollback = 1;
  settle([&] { panel(true); }, 2);
  auto type = [&](const char* field, const char* chars) {
    // Found under the mouse, then clicked like a user would.
    const ImVec2 at = find(field_id(field), true);
    // A fatal assertion inside a lambda leaves only the lambda; the test goes on to the checks
    // after it.
    ASSERT_GE(at.x, 0) << field;
    page_frame([&] { panel(true); }, at, true);
    page_frame([&] { panel(true); }, at, false);
    // The characters wait in ImGui's input queue until the next frame reads them, so the field
    // must already be active from the click.
    for (const char* c = chars; *c; c++) ImGui::GetIO().AddInputCharacter((unsigned)*c);
    page_frame([&] { panel(true); });
    page_frame([&] { panel(true); });
  };
  type("##lobby_input_delay", "25");
  EXPECT_EQ(st->input_delay, 20);
  EXPECT_EQ(fake.input_delay, 20);
  type("##lobby_input_prediction", "1");
  EXPECT_EQ(st->input_prediction, 2);
  EXPECT_EQ(fake.input_prediction, 2);
}

TEST_F(Match, AGuestFollowsTheHostAndCannotEdit) {
  room(false, {member("Host"), member("You")}, 1);
  fake.input_delay = 6;
  settle([&] { panel(false); }, 2);
  EXPECT_EQ(st->input_delay, 6);
  EXPECT_TRUE(shows(" (set by the host)"));
  // A guest's panel reads the service again on each frame, so one frame is enough to pick up both
  // changes; 40 is cut to 16.
  fake.input_delay = 9;
  fake.input_prediction = 40;
  page_frame([&] { panel(false); });
  EXPECT_EQ(st->input_delay, 9);
  EXPECT_EQ(st->input_prediction, 16) << "clamped when read";
  // The host's field accepts typing with this flag set, so here it is the guest role that has to
  // block the edit. The field must still be found by hovering although it is disabled.
  st->manual_delay = 1;
  const ImVec2 at = find(field_id("##lobby_input_delay"), false);
  ASSERT_GE(at.x, 0);
  page_frame([&] { panel(false); }, at, true);
  page_frame([&] { panel(false); }, at, false);
  ImGui::GetIO().AddInputCharacter('3');
  page_frame([&] { panel(false); }, at, false);
  page_frame([&] { panel(false); });
  EXPECT_EQ(ImGui::GetActiveID(), 0u) << "disabled for a guest";
  EXPECT_EQ(fake.calls("set_input_delay"), 0);
  // The host reads once per opening.
  fake.hosting = true;
  // Clearing the flag stands for a new opening. The first host frame copies the service's 9, and
  // the later 12 must not replace it, or a host's own edits could be overwritten while the panel
  // is open.
  g_mxu_net_locals.match_settings_copied = 0;
  page_frame([&] { panel(true); });
  fake.input_delay = 12;
  page_frame([&] { panel(true); });
  EXPECT_EQ(st->input_delay, 9);
}

TEST_F(Match, RoomPanelShowsLanAndOnlineAddresses) {
  st->lan_room = 1;
  snprintf(st->start_lobby, sizeof st->start_lobby, "%s", "192.168.1.20:7790");
  settle([&] { mxu_net_room_panel(st.get(), &theme, &table); }, 2);
  EXPECT_TRUE(shows("LAN IP Address"));
  EXPECT_TRUE(shows("Public IP Address"));
  EXPECT_STREQ(st->public_ip, "203.0.113.7");
  EXPECT_EQ(fake.calls("get_public_ip"), 1) << "fetched once per run";
  st->lan_room = 0;
  page_frame([&] { mxu_net_room_panel(st.get(), &theme, &table); });
  EXPECT_TRUE(shows("Lobby Server"));
  EXPECT_TRUE(shows("Match Relay"));
  EXPECT_TRUE(shows("relay.example.test:3478"));
  fake.public_ip.clear();
  // Without clearing this flag the address from the first fetch would stay. An empty answer then
  // has to show as a word, not as a blank field.
  st->public_ip_fetched = 0;
  st->lan_room = 1;
  page_frame([&] { mxu_net_room_panel(st.get(), &theme, &table); });
  EXPECT_STREQ(st->public_ip, "Unavailable");
}

}  // namespace
