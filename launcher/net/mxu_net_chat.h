// One chat widget for the room chat and the server chat, over one of the
// service's two triples of chat slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/net/mxu_net_service.h"

struct MxuLauncherState;
struct MxuTheme;

// Built on the caller's stack each frame, only when all three slots exist.
struct MxuChatSource {
  void* user_data;
  int (*send)(void* user_data, const char* text);
  int (*count)(void* user_data);
  int (*get)(void* user_data, int index, MxuChatLine* out);
};

// Draws the panel inside the caller's child region: the title, the log
// (hidden senders left out, the player menu on others' names, scrolled to
// the bottom once per new serial), the edit field and Send. edit is 256
// bytes; last_serial and refocus are the chat's own state fields. A send the
// source refuses puts failure_text into the status line and keeps the text.
// The four texts are given in English and pass through the label
// translation here, for both chats alike.
void mxu_net_chat_panel(MxuLauncherState* state, const MxuTheme* theme, const MxuChatSource* source,
                        const char* id, const char* title, const char* empty_text, const char* hint,
                        const char* failure_text, char* edit, int32_t* last_serial, uint8_t* refocus);
