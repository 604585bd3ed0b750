// Outside texts made safe to draw (see the header).
#include "launcher/net/mxu_net_text.h"

#include <cassert>
#include <cstring>

#include "launcher/mxu_emoji.h"

// U+E000..U+F8FF in UTF-8: EE 80..BF xx, EF 80..A3 xx.
static bool private_use_at(const unsigned char* s) {
  if (s[0] != 0xEE && s[0] != 0xEF) return false;
  if ((s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80) return false;
  return s[0] == 0xEE || s[1] <= 0xA3;
}

void mxu_net_plain(const char* text, char* out, size_t size) {
  assert(size > 0);
  size_t n = 0;
  for (const char* s = text ? text : ""; *s && n + 1 < size; s++) {
    const unsigned char c = (unsigned char)*s;
    // The colour emoji own the private-use code points: one of them in an
    // outside text would draw as an emoji, so it shows as U+FFFD (the same
    // three bytes long).
    if (private_use_at((const unsigned char*)s)) {
      if (n + 3 >= size) break;
      memcpy(out + n, "\xEF\xBF\xBD", 3);
      n += 3;
      s += 2;
      continue;
    }
    out[n++] = c < 0x20 || c == 0x7F ? ' ' : (char)c;
  }
  out[n] = 0;
}

void mxu_net_shown(const char* text, char* out, size_t size) {
  assert(size > 0);
  char plain[1024];
  mxu_net_plain(text, plain, sizeof plain);
  mxu_emoji_to_pua(plain, out, size);
}

void mxu_net_widget_label(const char* text, const char* id, char* out, size_t size) {
  const size_t id_len = strlen(id) + 3;
  assert(size > id_len);
  char shown[1024];
  mxu_net_shown(text, shown, sizeof shown);
  // Room for the text: what is left after "###id" and the terminator.
  const size_t room = size - id_len - 1;
  size_t n = 0;
  for (size_t i = 0; shown[i]; i++) {
    const char c = shown[i];
    // A '#' followed by another '#', or ending the text (it would meet the
    // id's "###"), gets a blank after it.
    const bool breaks = c == '#' && (shown[i + 1] == '#' || shown[i + 1] == 0);
    const size_t need = breaks ? 2 : 1;
    if (n + need > room) break;
    out[n++] = c;
    if (breaks) out[n++] = ' ';
  }
  // Never end inside a UTF-8 sequence.
  if (n > 0) {
    size_t k = n;
    while (k > 0 && ((unsigned char)out[k - 1] & 0xC0) == 0x80) k--;
    if (k > 0) {
      const unsigned char lead = (unsigned char)out[k - 1];
      const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (k - 1 + len > n) n = k - 1;
    }
  }
  out[n] = 0;
  strcat(out, "###");
  strcat(out, id);
}
