// Outside texts made safe to draw: private-use characters, which the colour
// emoji's glyphs occupy, come out as U+FFFD before the emoji rewrite, in the
// netplay texts and the mods service's alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/mods/mxu_mods_link.h"
#include "launcher/mxu_emoji.h"
#include "launcher/net/mxu_net_text.h"

namespace {

const char kFffd[] = "\xEF\xBF\xBD";

TEST(NetText, PrivateUseCharactersBecomeReplacementCharacters) {
  const struct {
    const char* in;
    std::string want;
  } cases[] = {
      {"a\xEE\x80\x80" "b", std::string("a") + kFffd + "b"},    // U+E000
      {"\xEF\xA3\xBF", kFffd},                                   // U+F8FF
      {"\xEE\xBF\xBF\xEF\x80\x80", std::string(kFffd) + kFffd},  // U+EFFF U+F000
      {"\xEF\xA4\x80", "\xEF\xA4\x80"},                           // U+F900 is not private
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},                           // U+D7FF
      {"\xEF\xBF\xBD", kFffd},                                   // already U+FFFD
      {"x\xEE\x80", "x\xEE\x80"},                                 // cut short: left as it was
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                   // an emoji stays for the rewrite
  };
  for (const auto& c : cases) {
    char out[64];
    mxu_net_plain(c.in, out, sizeof out);
    EXPECT_EQ(std::string(out), c.want) << c.in;
    mxu_mods_text_clean(c.in, out, sizeof out);
    EXPECT_EQ(std::string(out), c.want) << "mods: " << c.in;
  }
  // The three bytes go whole or not at all.
  char small[4];
  mxu_net_plain("\xEE\x80\x80", small, sizeof small);
  EXPECT_EQ(std::string(small), kFffd);
  mxu_net_plain("a\xEE\x80\x80", small, sizeof small);
  EXPECT_STREQ(small, "a");
}

// Shown text: a private-use character is never taken for an emoji glyph,
// while a real emoji still becomes one when the registry can make it.
TEST(NetText, ShownTextNeverPassesAPrivateCodePointThrough) {
  char out[64];
  mxu_net_shown("hi \xEE\x80\x81 there", out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("hi ") + kFffd + " there");
  for (const unsigned char* p = (const unsigned char*)out; *p;) {
    u32 cp = 0;
    const size_t n = mxu_utf8_decode((const char*)p, strlen((const char*)p), &cp);
    EXPECT_FALSE(cp >= MXU_EMOJI_PUA_BASE && cp < MXU_EMOJI_PUA_BASE + MXU_EMOJI_MAX_GLYPHS) << std::hex << cp;
    p += n;
  }
}

}  // namespace
