// The room tests' fixture: headless page frames over FakeNet with this
// machine in a room, and a helper that seats members in the fake.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/mxu_state.h"
#include "launcher/net/mxu_net.h"
#include "tests/launcher/support/pages_harness.h"
#include "tests/support/fake_net.h"

namespace mxutest {

inline FakeNet::Member member(const char* name, int ready = 1, int latency = 30) {
  FakeNet::Member m;
  m.name = name;
  m.account_id = std::string("acc-") + name;
  m.ready = ready;
  m.latency_ms = latency;
  return m;
}

struct RoomFrames : PageFrames {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();

  void SetUp() override {
    PageFrames::SetUp();
    mxu_net_locals_reset();
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    st->net_service = &table;
    st->netplay_enabled = 1;
    st->page = MXU_PAGE_LOBBY_ROOM;
    has_game(true);
  }
  void has_game(bool on) {
    st->game_selected = on;
    snprintf(st->file_size_text, sizeof st->file_size_text, "%s", on ? "40 KB" : "--");
  }
  // This machine in a room of the given seats; `you` is the index of its
  // own seat, the host sits in seat 0.
  void room(bool hosting, std::vector<FakeNet::Member> seats, int you) {
    fake.in_room = true;
    fake.hosting = hosting;
    fake.room_players = (int)seats.size();
    if (!seats.empty()) seats[0].is_host = 1;
    if (you >= 0) seats[you].is_you = 1;
    fake.seats = seats;
  }
};

}  // namespace mxutest
