// Command line: argv -> (stderr text, exit code), the option values, which
// options make a run headless, game options and the usage text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/cyc_game.h"
#include "host/cyc_options.h"

namespace {

// The outcome of one parse() call. The strings that o points to stay alive in parse()'s static
// store.
struct Parsed {
  int rc;
  std::string err;
  CycRunOptions o;
};

// Runs the real parser on a list of words and captures what it prints. The program name is added
// here, so callers pass only the arguments.
Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "arcade-vorn");
  std::vector<char*> argv;
  // The store grows with each call and is never emptied. When the outer vector reallocates it
  // moves the inner vectors, whose string elements stay at the same addresses, so even short
  // strings held inside their objects keep valid pointers.
  static std::vector<std::vector<std::string>> keep;  // values stay pointed to
  keep.push_back(words);
  // The pointers must come from the stored copy, because words is destroyed on return.
  for (std::string& w : keep.back()) argv.push_back(w.data());
  // argv ends with a null pointer as in main(), and the argument count passed below leaves it out.
  argv.push_back(nullptr);
  char* buf = nullptr;
  size_t len = 0;
  // The stream sets buf and len reliably only once it is flushed or closed, so fclose() has to
  // come before the text is read. The buffer then belongs to this function, which frees it.
  FILE* err = open_memstream(&buf, &len);
  Parsed p;
  p.rc = cyc_options_parse((int)argv.size() - 1, argv.data(), &p.o, err);
  fclose(err);
  p.err.assign(buf, len);
  free(buf);
  return p;
}

// err is the complete expected text, not a fragment. In this table a refusal gives exit code 2,
// and an accepted line gives 0 with no output.
struct Case {
  std::vector<std::string> argv;
  const char* err;
  int rc;
};

TEST(Options, ErrorsAndExitCodes) {
  // Limits are tried on both sides: scale 8 passes and 9 fails, port 65535 passes and 65536 fails,
  // a 1023-byte config path passes and 1024 fails. A number must fill the whole word, so "6OO",
  // written with letters, is refused instead of being read as 6. A negative value depends on the
  // option: -1 is accepted by --tcp and --trace-frame but refused by --frames.
  const Case cases[] = {
      {{"rom.nes"}, "", 0},
      // A runtime option missing its value says so.
      {{"rom.nes", "--frames"}, "--frames needs a value\n", 2},
      {{"rom.nes", "--spam", "1"}, "--spam needs a value\n", 2},
      {{"rom.nes", "--frames", "-1"}, "--frames: expected a number\n", 2},
      {{"rom.nes", "--frames", "0"}, "", 0},
      {{"rom.nes", "--frames", "6OO"}, "--frames: expected a number\n", 2},
      {{"rom.nes", "--frames", "x"}, "--frames: expected a number\n", 2},
      {{"rom.nes", "--frames", ""}, "--frames: expected a number\n", 2},
      {{"rom.nes", "--scale", "2.5"}, "--scale: 1..8\n", 2},
      // WindowScale's range in config.ini; a larger window cannot be made.
      {{"rom.nes", "--scale", "100"}, "--scale: 1..8\n", 2},
      {{"rom.nes", "--scale", "0"}, "--scale: 1..8\n", 2},
      {{"rom.nes", "--scale", "9"}, "--scale: 1..8\n", 2},
      {{"rom.nes", "--scale", "8"}, "", 0},
      {{"rom.nes", "--scale", "1"}, "", 0},
      // Paths that do not fit are refused, not cut.
      {{"rom.nes", "--config", std::string(1024, 'c')}, "--config: the path is longer than 1023 bytes\n", 2},
      {{"rom.nes", "--config", std::string(1023, 'c')}, "", 0},
      {{"rom.nes", "--screenshot", std::string(4081, 's')}, "--screenshot: the path is longer than 4080 bytes\n", 2},
      {{"rom.nes", "--present-out", std::string(4081, 'p')}, "--present-out: the path is longer than 4080 bytes\n", 2},
      {{"rom.nes", "--screenshot", std::string(4080, 's')}, "", 0},
      {{"rom.nes", "--tcp", "80a"}, "--tcp: a port 1..65535 (0 or -1: no server)\n", 2},
      {{"rom.nes", "--tcp", "-5"}, "--tcp: a port 1..65535 (0 or -1: no server)\n", 2},
      {{"rom.nes", "--tcp", "65536"}, "--tcp: a port 1..65535 (0 or -1: no server)\n", 2},
      {{"rom.nes", "--tcp", "-1"}, "", 0},
      {{"rom.nes", "--tcp", "65535"}, "", 0},
      {{"rom.nes", "--shot-every", "-3"}, "--shot-every: expected a number\n", 2},
      {{"rom.nes", "--present-every", "-1"}, "--present-every: expected a number\n", 2},
      {{"rom.nes", "--shot-every", "0"}, "", 0},
      {{"rom.nes", "--spam-seed", "-1"}, "--spam-seed: expected a number\n", 2},
      {{"rom.nes", "--trace-frame", "-1"}, "", 0},
      {{"rom.nes", "--spam", "1", "x"}, "--spam: expected a number\n", 2},
      {{"rom.nes", "--zapper-port", "01"}, "--zapper-port: 0, 1 or 2\n", 2},
      {{"rom.nes", "--zapper-port", "3"}, "--zapper-port: 0, 1 or 2\n", 2},
      {{"rom.nes", "--extra-scanlines", "-1"}, "--extra-scanlines: 0..262\n", 2},
      {{"rom.nes", "--extra-scanlines", "5x"}, "--extra-scanlines: 0..262\n", 2},
      {{"rom.nes", "--extra-scanlines", "263"}, "--extra-scanlines: 0..262\n", 2},
      {{"rom.nes", "--ring-frames", "5:3"}, "--ring-frames: expected FIRST:LAST\n", 2},
      {{"rom.nes", "--ring-frames", "5"}, "--ring-frames: expected FIRST:LAST\n", 2},
      {{"rom.nes", "--ring-frames", ":3"}, "--ring-frames: expected FIRST:LAST\n", 2},
      {{"rom.nes", "--frame-log-frames", "2:1"}, "--frame-log-frames: expected FIRST:LAST\n", 2},
      {{"rom.nes", "--ram-init", "random"}, "--ram-init: zeros, ones or pattern\n", 2},
      {{"rom.nes", "--region", "secam"}, "--region: ntsc or pal\n", 2},
      {{"rom.nes", "--console", "snes"}, "--console: nes, famicom or default\n", 2},
      {{"rom.nes", "--fds-boot-disk", "0C"}, "--fds-boot-disk: none or a side\n", 2},
      {{"rom.nes", "--fds-event", "10:warp"},
       "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", 2},
      {{"rom.nes", "--fds-event", "x:eject"},
       "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", 2},
      {{"rom.nes", "--fds-profile", "fast"}, "--fds-profile: mesen, mesen2 or hardware\n", 2},
      {{"rom.nes", "--fds-crc", "none"}, "--fds-crc: computed or mesen\n", 2},
      {{"rom.nes", "--fds-write-at", "tail"}, "--fds-write-at: head or mesen\n", 2},
      {{"rom.nes", "--frame-log-at", "hblank"}, "--frame-log-at: vblank or mesen\n", 2},
      {{"rom.nes", "--save-state", "x"}, "--save-state: FRAME:FILE\n", 2},
      {{"rom.nes", "--save-state", "5:"}, "--save-state: FRAME:FILE\n", 2},
      {{"rom.nes", "--save-state", "-1:a"}, "--save-state: FRAME:FILE\n", 2},
      {{"rom.nes", "--present-size", "0x5"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "99999999999x5"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "640x480junk"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "640x"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "+640x480"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "16385x10"}, "--present-size: WxH\n", 2},
      {{"rom.nes", "--present-size", "640x480"}, "", 0},
      {{"a.nes", "b.nes"}, "unknown argument: b.nes\n", 2},
      {{"a.nes", "--bogus"}, "unknown argument: --bogus\n", 2},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.argv);
    // The last word labels a failure, since it is usually the value under test.
    std::string where = c.argv.back();
    EXPECT_EQ(p.rc, c.rc) << where;
    EXPECT_EQ(p.err, c.err) << where;
  }
}

TEST(Options, ValuesAndDefaults) {
  // With no arguments at all the parse still succeeds and leaves the image null; a missing image
  // is not an error at this stage.
  Parsed d = parse({});
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.o.image, nullptr);
  EXPECT_EQ(d.o.frames, 600);
  // -1 means not given. 0 cannot serve for that, because it is a valid page and also a valid
  // zapper port.
  EXPECT_EQ(d.o.spam_page, -1);
  EXPECT_EQ(d.o.zapper_port, -1);

  // --spam takes two words, a page and a row. The range 3:3 is valid and covers a single frame,
  // whereas 5:3 is refused in the error table.
  Parsed p = parse({"rom.nes", "--frames", "300", "--spam", "2", "5", "--spam-seed", "0", "--zapper-port", "0",
                    "--ring-frames", "3:3", "--fds-boot-disk", "2B", "--present-size", "800x450", "--align", "-1"});
  ASSERT_EQ(p.rc, 0) << p.err;
  EXPECT_STREQ(p.o.image, "rom.nes");
  EXPECT_EQ(p.o.frames, 300);
  // The number alone could not show this, as a user may also type the default of 600.
  EXPECT_TRUE(p.o.frames_given);
  EXPECT_EQ(p.o.spam_page, 2);
  EXPECT_EQ(p.o.spam_row, 5);
  EXPECT_EQ(p.o.spam_seed, 1u);  // 0 is taken as 1
  EXPECT_EQ(p.o.zapper_port, 0);
  EXPECT_EQ(p.o.ring_first, 3);
  EXPECT_EQ(p.o.ring_last, 3);
  // Sides count from 0 with two to a disk, so "2B" is (2 - 1) * 2 + 1 = 3.
  EXPECT_EQ(p.o.fds_boot_side, 3);
  EXPECT_EQ(p.o.present_w, 800);
  EXPECT_EQ(p.o.present_h, 450);
  EXPECT_EQ(p.o.align, -1);  // range checked at power-on

  // The plan list is global and keeps entries from earlier parses, so the checks are relative to
  // the count before this one.
  u32 before = g_cyc_save_state_plan_count;
  Parsed s = parse({"rom.nes", "--save-state", "7:a.state", "--save-state", "7:b.state"});
  ASSERT_EQ(s.rc, 0);
  // An assertion that stops the test, because the lines below index the two new entries.
  ASSERT_EQ(g_cyc_save_state_plan_count, before + 2);
  // Two saves planned for the same frame are both kept, in command-line order.
  EXPECT_EQ(g_cyc_save_state_plan[before].frame, 7);
  EXPECT_STREQ(g_cyc_save_state_plan[before + 1].path, "b.state");

  // These options are stored in globals instead of the options struct, so they stay set after this
  // test.
  Parsed w = parse({"rom.nes", "--exit-after", "120", "--config", "/tmp/x.ini", "--hidden"});
  ASSERT_EQ(w.rc, 0);
  EXPECT_EQ(g_cyc_exit_after, 120);
  EXPECT_EQ(g_cyc_hidden, 1);
}

TEST(Options, WhichOptionsMakeTheRunHeadless) {
  // Similar names can differ: --input makes the run headless but --window-input does not. An
  // output option does not decide it alone either, since --hash-out does and --present-out does
  // not.
  const struct {
    std::vector<std::string> argv;
    bool headless;
  } cases[] = {
      {{"rom.nes"}, false},
      {{"rom.nes", "--input", "s.txt"}, true},
      {{"rom.nes", "--window-input", "s.txt"}, false},
      {{"rom.nes", "--present-out", "p.png"}, false},
      {{"rom.nes", "--frames", "10"}, true},
      {{"rom.nes", "--acccoin"}, true},
      {{"rom.nes", "--spam", "0", "1"}, true},
      {{"rom.nes", "--hash-out", "h.txt"}, true},
      {{"rom.nes", "--mods-root", "m"}, false},
      {{"rom.nes", "--scale", "2"}, false},
      {{"rom.nes", "--ring-out", "r.txt"}, true},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.argv);
    ASSERT_EQ(p.rc, 0) << p.err;
    // Compared as a truth value, so any nonzero flag counts as headless.
    EXPECT_EQ(p.o.headless != 0, c.headless) << c.argv.back();
  }
}

// Accepts every option and value, so an error in the test below comes from the parser and not from
// the game.
bool take_option(void*, const char*, const char*) { return true; }

TEST(Options, GameOptionsAndUsage) {
  // The flag tells whether an option consumes the next word: --cheat does, --mirror does not.
  // Static storage keeps the rows valid while the global descriptor points at them, even if an
  // assertion ends the test early.
  static const CycGameOption rows[] = {{"--cheat", true, "a cheat code"}, {"--mirror", false, nullptr}};
  static CycGameDesc desc = {};
  desc.options = rows;
  desc.option_count = 2;
  desc.set_option = take_option;
  // Must be installed before parsing, as this is where the parser finds the game's options.
  g_cyc_game_desc = &desc;

  u32 before = g_cyc_game_option_arg_count;
  // The unknown word comes last on purpose. The parse fails, yet the three game options before it
  // have already been recorded, repeats included and in order.
  Parsed p = parse({"rom.nes", "--cheat", "AB", "--mirror", "--cheat", "CD", "extra.nes"});
  EXPECT_EQ(p.rc, 2);
  EXPECT_EQ(p.err, "unknown argument: extra.nes\n");
  ASSERT_EQ(g_cyc_game_option_arg_count, before + 3);
  EXPECT_STREQ(g_cyc_game_option_args[before].value, "AB");
  // An option without a value is recorded with a null pointer, not an empty string.
  EXPECT_EQ(g_cyc_game_option_args[before + 1].value, nullptr);
  EXPECT_STREQ(g_cyc_game_option_args[before + 2].value, "CD");

  // Needs the descriptor still in place; otherwise --cheat would not be a known option.
  EXPECT_EQ(parse({"rom.nes", "--cheat"}).err, "--cheat needs a value\n");

  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  cyc_options_print_usage(f, "prog");
  fclose(f);
  std::string usage(buf, len);
  free(buf);
  // The usage text is already copied, so the descriptor can go, and later parses no longer accept
  // these options.
  g_cyc_game_desc = nullptr;
  // rfind() with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(usage.rfind("usage: prog <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n", 0), 0u);
  // The literals join into one string, so this also checks that the game options directly follow
  // the --present-out line. A null help text leaves just the two spaces after the name.
  EXPECT_NE(usage.find("       [--present-out FILE [--present-every N] [--present-size WxH]]\n"
                       "       game options:\n"
                       "         --cheat VALUE  a cheat code\n"
                       "         --mirror  \n"),
            std::string::npos);
}

}  // namespace
