// Shared pieces of the save-state tests: booting a ROM, hash lines as the
// headless runner prints them, and a small editor for state files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cyc_hash.h"
#include "core/fds/cyc_disk_action_state.h"
#include "host/cyc_state.h"
#include "tests/core/machine_fixture.h"

namespace statetest {

// The headless runner's hash line of frame f.
inline std::string hash_line(long f) {
  const CycCpu& c = g_cyc_cpu;
  const unsigned p = (unsigned)(c.n << 7 | c.v << 6 | c.d << 3 | c.i << 2 | c.z << 1 | c.c);
  char line[400];
  snprintf(line, sizeof line,
           "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
           "hw=%016llX",
           f, (unsigned long long)g_cyc_trace_hash, (unsigned long long)cyc_state_hash_memory(), c.pc, c.a, c.x,
           c.y, c.s, p, c.nmi_pending, c.irq_pending, (unsigned long long)g_cyc_hw.cycles,
           (unsigned long long)cyc_state_hash_hw());
  return line;
}

// Boots the image the way the runtime does, with the host hook installed
// and the registry empty.
inline bool boot(const std::vector<u8>& img) {
  g_cyc_state_section_count = 0;
  g_cyc_state_host_hook = {cyc_disk_action_state_save, cyc_disk_action_state_load};
  if (!cyctest::boot(img)) return false;
  g_cyc_frame = 0;
  g_cyc_trace_on = 1;
  g_cyc_trace_hash = 0;
  g_cyc_trace_count = 0;
  return true;
}

inline std::vector<u8> write_state() {
  u8* data = nullptr;
  size_t size = 0;
  char err[CYC_STATE_ERR_SIZE] = "";
  if (!cyc_state_write(&data, &size, err)) return {};
  std::vector<u8> v(data, data + size);
  free(data);
  return v;
}

// The read's error text, "" on success.
inline std::string read_state(const std::vector<u8>& s) {
  char err[CYC_STATE_ERR_SIZE] = "";
  return cyc_state_read(s.data(), s.size(), err) ? std::string() : std::string(err);
}

// Boots with `boot_fn`, sets the run going with `setup`, and saves after
// frame `save_after` of `frames`; then boots again, runs `other` frames of
// its own, loads the state and expects the remaining frames to give the
// first run's hash lines. Wrap the call in ASSERT_NO_FATAL_FAILURE.
template <class Boot, class Setup>
void expect_loaded_run_matches(Boot boot_fn, Setup setup, long frames, long save_after, int other) {
  ASSERT_TRUE(boot_fn());
  setup();
  std::vector<std::string> whole;
  std::vector<u8> state;
  for (long f = 0; f < frames; f++) {
    cyc_run_frame();
    whole.push_back(hash_line(f));
    if (f == save_after) state = write_state();
  }
  ASSERT_FALSE(state.empty());
  ASSERT_TRUE(boot_fn());
  for (int i = 0; i < other; i++) cyc_run_frame();
  ASSERT_EQ(read_state(state), "");
  for (long f = save_after + 1; f < frames; f++) {
    cyc_run_frame();
    ASSERT_EQ(hash_line(f), whole[f]) << "first difference at frame " << f;
  }
}

inline u32 tag(const char* t) { return (u32)(u8)t[0] | (u32)(u8)t[1] << 8 | (u32)(u8)t[2] << 16 | (u32)(u8)t[3] << 24; }

// A state split into its header and sections, and joined again.
struct StateFile {
  std::vector<u8> header;
  struct Sec {
    u32 tag;
    std::vector<u8> data;
  };
  std::vector<Sec> secs;  // "END " included

  explicit StateFile(const std::vector<u8>& s) {
    header.assign(s.begin(), s.begin() + 32);
    size_t pos = 32;
    while (pos + 8 <= s.size()) {
      u32 t, n;
      memcpy(&t, &s[pos], 4);
      memcpy(&n, &s[pos + 4], 4);
      secs.push_back({t, std::vector<u8>(s.begin() + pos + 8, s.begin() + pos + 8 + n)});
      pos += 8 + n;
    }
  }
  Sec* find(const char* t) {
    for (Sec& x : secs)
      if (x.tag == tag(t)) return &x;
    return nullptr;
  }
  void remove(const char* t) {
    for (size_t i = 0; i < secs.size(); i++)
      if (secs[i].tag == tag(t)) {
        secs.erase(secs.begin() + i);
        return;
      }
  }
  // Inserts before "END ".
  void add(const char* t, std::vector<u8> data) { secs.insert(secs.end() - 1, Sec{tag(t), std::move(data)}); }
  u32 header_u32(size_t off) const {
    u32 v;
    memcpy(&v, &header[off], 4);
    return v;
  }
  void set_header_u32(size_t off, u32 v) { memcpy(&header[off], &v, 4); }
  template <class T>
  T* record(const char* t) {
    return reinterpret_cast<T*>(find(t)->data.data());
  }
  std::vector<u8> bytes() const {
    std::vector<u8> out = header;
    for (const Sec& x : secs) {
      const u32 n = (u32)x.data.size();
      const u8* tp = (const u8*)&x.tag;
      out.insert(out.end(), tp, tp + 4);
      out.insert(out.end(), (const u8*)&n, (const u8*)&n + 4);
      out.insert(out.end(), x.data.begin(), x.data.end());
    }
    return out;
  }
};

// Boots with `boot_fn`, runs a frame and saves; the state must read back,
// and with `edit` applied to its CART record the read must fail with
// `error`. Wrap the call in ASSERT_NO_FATAL_FAILURE.
template <class Boot, class Edit>
void expect_cart_edit_refused(Boot boot_fn, Edit edit, const char* error) {
  ASSERT_TRUE(boot_fn());
  cyc_run_frame();
  const std::vector<u8> good = write_state();
  ASSERT_EQ(read_state(good), "");
  StateFile f(good);
  edit(*f.record<CycCart>("CART"));
  EXPECT_EQ(read_state(f.bytes()), error);
}

}  // namespace statetest
