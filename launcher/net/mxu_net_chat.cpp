// The chat panel (see the header).
#include "launcher/net/mxu_net_chat.h"

void mxu_net_chat_panel(MxuLauncherState* state, const MxuTheme* theme, const MxuChatSource* source,
                        const char* id, const char* title, const char* empty_text, const char* hint,
                        const char* failure_text, char* edit, int32_t* last_serial, uint8_t* refocus) {
  (void)state;  // stand-in: the chat panel
  (void)theme;
  (void)source;
  (void)id;
  (void)title;
  (void)empty_text;
  (void)hint;
  (void)failure_text;
  (void)edit;
  (void)last_serial;
  (void)refocus;
}
