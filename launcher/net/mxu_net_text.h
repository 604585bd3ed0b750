// Texts from outside the launcher (peer names, chat, lobby names, handles,
// the service's errors): they are drawn as text, never as a format or as
// an ImGui id, and a control character inside one shows as a blank, so a
// line feed cannot fake a line of the system's own.
#pragma once

#include <cstddef>

// Copies text (NULL reads as "") into out, bounded and terminated, with every
// control character (below 0x20 and 0x7F) as a blank and every private-use
// character (U+E000..U+F8FF, where the colour emoji live) as U+FFFD. size
// must be positive.
void mxu_net_plain(const char* text, char* out, size_t size);

// The plain text with its emoji turned into the font's code points: the form
// in which every netplay page draws an outside text.
void mxu_net_shown(const char* text, char* out, size_t size);

// A widget label (button, combo item, selectable) for an outside text: the
// shown text with each "##" broken by a blank, so the text can neither cut
// the label short nor name the widget's id, followed by "###" and our fixed
// id, so the id stays ours whatever the text says. The id is never cut;
// the text is, at a character boundary. size must hold "###" and the id.
void mxu_net_widget_label(const char* text, const char* id, char* out, size_t size);
