// Links of the mods pages: the one rule for which addresses may reach the
// system opener, the one opener (replaceable by tests), and the one link
// widget. Package texts come from outside: a link there could name a local
// program (file:, javascript: ...), so only plain web addresses open.
// UI thread only.
#pragma once

#include <string>

struct MxuTheme;
struct MxuColor;

// The system opener (SDL_OpenURL). True when it started; false with its
// error text (may be empty). Tests put a recorder here.
extern bool (*g_mxu_url_opener)(const char* url, std::string* error);

// True for "http://" or "https://" (ASCII case-insensitive) with more after
// it and no blank or control character anywhere.
bool mxu_mods_url_safe(const char* url);

// A link the user clicked: opened through g_mxu_url_opener when safe;
// false (nothing opened) otherwise or when the opener failed.
bool mxu_mods_open_link(const char* url);

// The link widget: label in the link colour, underlined while hovered, hand
// cursor, the address as tooltip, opened on a click. An unsafe address is
// muted text whose tooltip says it was not opened. True on the click that
// opened it.
bool mxu_mods_link(const char* label, const char* url, const MxuTheme* theme);

// Outside text for a widget label: control characters become blanks and
// "#" runs that ImGui would read as an id are broken, bounded to out; the
// caller appends its fixed id (mxu_net_widget_label does both in one).
void mxu_mods_label_guard(const char* text, char* out, size_t size);
// Outside text drawn as text: control characters become blanks.
void mxu_mods_text_clean(const char* text, char* out, size_t size);
// Outside text in a colour, control characters as blanks.
void mxu_mods_text(const MxuColor& color, const char* text);
// Outside text wrapped at the window's edge, control characters as blanks.
void mxu_mods_text_wrapped(const char* text);
