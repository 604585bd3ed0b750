// The network settings file on real files, and the UDP port probe on real
// loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/net/mxu_net.h"
#include "platform/cyc_net.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/net/lobby_fixture.h"
#include "tests/support/fake_net.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_dir.h"

namespace {

// Checks how the network settings travel between the launcher state and a small key=value text
// file, and how a free UDP port is found. Each fixture test gets its own temporary folder, reached
// through the global settings base, and a state wired to a fake service whose log shows whether a
// load reached the host. Tests prepare the file or the state, call load or save, then compare
// fields, exact file bytes and error output. The port tests use real loopback sockets and need no
// fixture.
class NetSettingsFile : public ::testing::Test {
 protected:
  // The base must be set before a load or save runs, or these would work outside the temporary
  // folder. path_ repeats the place the code under test derives from that base, so both must
  // change together.
  void SetUp() override {
    root_ = cyctest::new_temp_dir("mxu_netset");
    ASSERT_FALSE(root_.empty());
    snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", root_.c_str());
    memset(st_.get(), 0, sizeof *st_);
    table_ = fake_.table();
    st_->net_service = &table_;
    st_->netplay_enabled = 1;
    path_ = root_ + "/saves/netplay/network settings";
  }
  // Clears the global base so later tests do not inherit a removed folder, then deletes the whole
  // tree, since tests leave folders and even a FIFO in it.
  void TearDown() override {
    g_mxu_net_settings_base[0] = 0;
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root_;
  }
  // The mkdir results are ignored because the folders already exist when a test writes more than
  // once.
  void write_file(const std::string& text) {
    mkdir((root_ + "/saves").c_str(), 0755);
    mkdir((root_ + "/saves/netplay").c_str(), 0755);
    mxutest::write_text(path_, text);
  }

  std::string root_, path_;
  FakeNet fake_;
  // The state points at this member, so the table lives as long as the fixture does.
  MxuNetService table_{};
  std::unique_ptr<MxuLauncherState> st_ = std::make_unique<MxuLauncherState>();
};

// Keys must match exactly: spaces around them or capitals make a line unknown, and unknown lines
// are skipped. A carriage return at the end is dropped, the last of two equal keys wins, a last
// line needs no line feed, and an empty address or port leaves the old value standing.
TEST_F(NetSettingsFile, ReaderTable) {
  struct Case {
    std::string text;
    const char* url;
    const char* ip;
    const char* port;
  } cases[] = {
      {"lobby_url=wss://a\r\npreferred_ip=10.0.0.5\r\npreferred_port=9000\r\n", "wss://a", "10.0.0.5", "9000"},
      {"lobby_url=\npreferred_port=\n", "old-url", "", "7777"},
      {" lobby_url = x\nlobby_url =y\nLOBBY_URL=z\n", "old-url", "", "7777"},
      {"lobby_url=first\nnoise\n=value\nlobby_url=second", "second", "", "7777"},
      // Values longer than their fields are not used (and not cut).
      {"preferred_port=12345678901234567890\n", "old-url", "", "7777"},
      {"lobby_url=" + std::string(400, 'u') + "preferred_port=1\n", "old-url", "", "7777"},
      // A line longer than any buffer is read whole: its tail is no line of its own.
      {"lobby_url=wss://b?" + std::string(400, 'q') + "\npreferred_port=2\n", "old-url", "", "2"},
  };
  for (const Case& c : cases) {
    memset(st_->lobby_url, 0, sizeof st_->lobby_url);
    snprintf(st_->lobby_url, sizeof st_->lobby_url, "old-url");
    snprintf(st_->preferred_port, sizeof st_->preferred_port, "7777");
    st_->preferred_ip[0] = 0;
    write_file(c.text);
    // The log is shared by the cases, so it is emptied to make the count of one below belong to
    // this load.
    fake_.log.clear();
    testing::internal::CaptureStderr();
    mxu_net_settings_load(st_.get());
    testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_STREQ(st_->lobby_url, c.url);
    EXPECT_STREQ(st_->preferred_ip, c.ip);
    // host_ip is compared only when the file gave an address, which must then show at once as the
    // one in use.
    if (*c.ip) {
      EXPECT_STREQ(st_->host_ip, c.ip);
    }
    EXPECT_STREQ(st_->preferred_port, c.port) << "the tail of a long line is no line of its own";
    // The service is told the address once per load even when the file gave none that could be
    // used; the old one is then passed on.
    EXPECT_EQ(fake_.calls("set_lobby_url"), 1);
  }
}

// A lobby address of 419 characters is refused with a word and never
// written back cut: the file keeps it whole until the user sets another.
TEST_F(NetSettingsFile, LongAddressIsKeptWholeUntilChanged) {
  // 6 characters of scheme and 413 more make 419, well over the 255 that the field can take.
  const std::string url = "wss://" + std::string(413, 'l');
  write_file("lobby_url=" + url + "\npreferred_port=9000\n");
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://default");
  testing::internal::CaptureStderr();
  mxu_net_settings_load(st_.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[launcher] network settings: lobby_url is longer than 255 bytes; not used, kept in the file\n");
  EXPECT_STREQ(st_->lobby_url, "wss://default");
  // The state holds the default address now, yet saving must not replace the long one with it. The
  // other keys still come from the state.
  mxu_net_settings_save(st_.get());
  EXPECT_EQ(mxutest::read_text(path_), "lobby_url=" + url + "\npreferred_ip=\npreferred_port=9000\n");
  // An address that differs from the one in place after the load counts as the user's choice, and
  // from then on the long one is dropped.
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://mine");
  mxu_net_settings_save(st_.get());
  EXPECT_EQ(mxutest::read_text(path_), "lobby_url=wss://mine\npreferred_ip=\npreferred_port=9000\n");
}

// On a full disk the old file stays whole and the failure is told.
TEST_F(NetSettingsFile, FullDiskIsReported) {
  cyctest::FullDisk disk;
  REQUIRE_FULL_DISK(disk);
  snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", disk.dir.c_str());
  const std::string path = disk.dir + "/saves/netplay/network settings";
  // Folders and old file have to exist before fill() takes the remaining space, so that the save
  // fails on writing the new contents.
  mkdir((disk.dir + "/saves").c_str(), 0755);
  mkdir((disk.dir + "/saves/netplay").c_str(), 0755);
  mxutest::write_text(path, "lobby_url=wss://old\n");
  disk.fill();
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://new");
  testing::internal::CaptureStderr();
  mxu_net_settings_save(st_.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[launcher] cannot write the network settings " + path + ": No space left on device\n");
  EXPECT_EQ(mxutest::read_text(path), "lobby_url=wss://old\n");
  // The unfinished temporary must go too, or it would hold on to space on a disk that has none
  // left.
  EXPECT_FALSE(mxutest::exists(path + ".tmp"));
}

TEST_F(NetSettingsFile, MissingFileCallsNothing) {
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "keep");
  mxu_net_settings_load(st_.get());
  EXPECT_STREQ(st_->lobby_url, "keep");
  EXPECT_TRUE(fake_.log.empty());
  // A FIFO in the file's place is no file either (and is never waited on).
  write_file("");
  unlink(path_.c_str());
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open in the load
  // would hang this test.
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  mxu_net_settings_load(st_.get());
  EXPECT_STREQ(st_->lobby_url, "keep");
  EXPECT_TRUE(fake_.log.empty());
}

TEST_F(NetSettingsFile, WriterIsByteExactAndReplacesTheOldFileWhole) {
  // The old text is longer than the new one, so writing over it in place would leave a tail behind
  // the last line.
  write_file("old contents that are longer than the new ones, by far, really\n");
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://lobby.test");
  snprintf(st_->host_ip, sizeof st_->host_ip, "10.0.0.9");
  snprintf(st_->preferred_port, sizeof st_->preferred_port, "7777");
  mxu_net_settings_save(st_.get());
  EXPECT_EQ(mxutest::read_text(path_), "lobby_url=wss://lobby.test\npreferred_ip=10.0.0.9\npreferred_port=7777\n");
  // With no preferred address the save wrote host_ip; once one is set it takes precedence, though
  // host_ip is still 10.0.0.9.
  snprintf(st_->preferred_ip, sizeof st_->preferred_ip, "192.168.0.2");
  mxu_net_settings_save(st_.get());
  EXPECT_EQ(mxutest::read_text(path_), "lobby_url=wss://lobby.test\npreferred_ip=192.168.0.2\npreferred_port=7777\n");
  EXPECT_FALSE(mxutest::exists(path_ + ".tmp"));
  struct stat sb;
  ASSERT_EQ(stat((root_ + "/saves/netplay").c_str(), &sb), 0);
  // The mask can be read only by setting it, so it is set to 0 and put straight back. A mask of
  // 027, for example, makes the expected folder mode 0750.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(sb.st_mode & 0777, 0755u & ~mask);
}

TEST_F(NetSettingsFile, AFolderInTheTargetsPlaceLeavesNoTemporary) {
  mkdir((root_ + "/saves").c_str(), 0755);
  mkdir((root_ + "/saves/netplay").c_str(), 0755);
  // A file cannot be renamed over a folder, so the save fails at its last step, when the temporary
  // is already written and has to be removed.
  mkdir(path_.c_str(), 0755);
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://x");
  mxu_net_settings_save(st_.get());
  EXPECT_FALSE(mxutest::exists(path_ + ".tmp"));
  struct stat sb;
  ASSERT_EQ(stat(path_.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
}

TEST_F(NetSettingsFile, AValueWithALineFeedLeavesItsKeyOut) {
  // Written as it is, this value would become two lines, and the next load would take the second
  // for a port setting. The whole key is left out and the others are still saved.
  snprintf(st_->lobby_url, sizeof st_->lobby_url, "wss://x\npreferred_port=1");
  snprintf(st_->host_ip, sizeof st_->host_ip, "10.0.0.9");
  snprintf(st_->preferred_port, sizeof st_->preferred_port, "7777");
  testing::internal::CaptureStderr();
  mxu_net_settings_save(st_.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(mxutest::read_text(path_), "preferred_ip=10.0.0.9\npreferred_port=7777\n");
  EXPECT_EQ(err, "[launcher] network settings: lobby_url holds a control character; left out\n");
}

TEST_F(NetSettingsFile, NetplayOffWritesNothing) {
  st_->netplay_enabled = 0;
  mxu_net_settings_save(st_.get());
  // The folder is checked and not just the file: with netplay off the save must stop before it
  // creates directories.
  EXPECT_FALSE(mxutest::exists(root_ + "/saves"));
}

TEST(NetPortProbe, BusyFreeAndOutOfRange) {
  snprintf(g_mxu_net_bind_address, sizeof g_mxu_net_bind_address, "127.0.0.1");
  int port = 0;
  // The system picks the port and reports it back, so the test does not depend on a fixed number
  // being unused.
  const int fd = mxutest::bind_loopback_udp(&port);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(mxu_net_udp_port_free(port));
  close(fd);
  EXPECT_TRUE(mxu_net_udp_port_free(port));
  // The counter shows whether a socket was tried. Cut to 16 bits, 70000 would become port 4464,
  // and port 0 asks the system for a free one, so both could wrongly look free if they got that
  // far.
  const uint64_t before = g_cyc_net_udp_probes;
  EXPECT_FALSE(mxu_net_udp_port_free(0));
  EXPECT_FALSE(mxu_net_udp_port_free(70000));
  EXPECT_FALSE(mxu_net_udp_port_free(-5));
  EXPECT_EQ(g_cyc_net_udp_probes, before) << "no socket for a port out of range";
}

TEST(NetPortProbe, ThirtyTwoPortSearch) {
  snprintf(g_mxu_net_bind_address, sizeof g_mxu_net_bind_address, "127.0.0.1");
  // Hold a run of ports so the search walks all 32 and finds none.
  int held[32];
  int base = -1;
  // Looks for 32 neighbouring ports that can all be held. The step of 97 is wider than a run, so
  // attempts do not overlap, and the highest port tried is 60013, which fits 16 bits.
  for (int start = 40000; start < 60000 && base < 0; start += 97) {
    int n = 0;
    for (; n < 32; n++) {
      held[n] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons((uint16_t)(start + n));
      if (bind(held[n], (sockaddr*)&a, sizeof a) != 0) {
        // The socket that failed to bind is closed here; the n bound before it are closed after
        // the loop, so a failed attempt holds nothing.
        close(held[n]);
        break;
      }
    }
    if (n == 32)
      base = start;
    else
      for (int k = 0; k < n; k++) close(held[k]);
  }
  ASSERT_GE(base, 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(mxu_net_find_free_udp_port(base, 32), -1);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The time is printed for information and not checked, as it depends on the machine.
  printf("[ timing ] a 32-port search with every port busy: %.3f ms\n", ms);
  // Freeing the sixth port makes it the only gap, so the search must step over five busy ones and
  // return base + 5.
  close(held[5]);
  EXPECT_EQ(mxu_net_find_free_udp_port(base, 32), base + 5);
  // Number 5 is already closed. Closing it again could hit a descriptor that has since been given
  // the same number.
  for (int k = 0; k < 32; k++)
    if (k != 5) close(held[k]);
}

}  // namespace
