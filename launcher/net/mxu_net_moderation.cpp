// The ignore and block list (see the header).
#include "launcher/net/mxu_net_moderation.h"

MxuModerationEntry g_mxu_moderation[512];
int g_mxu_moderation_count = 0;

void mxu_net_moderation_load(const char* folder) {
  (void)folder;  // stand-in: the moderation list
}

int mxu_net_moderation_save() {
  return -1;  // stand-in: the moderation list
}

void mxu_net_moderation_set(const char* account_id, const char* label, int kind) {
  (void)account_id;  // stand-in: the moderation list
  (void)label;
  (void)kind;
}

int mxu_net_moderation_kind(const char* account_id) {
  (void)account_id;
  return 0;  // stand-in: the moderation list
}

void mxu_net_publish_block_list(MxuLauncherState* state) {
  (void)state;  // stand-in: the block list publish
}

void mxu_net_player_menu(MxuLauncherState* state, const MxuTheme* theme, const char* account_id,
                         const char* name, const char* message_id) {
  (void)state;  // stand-in: the player menu
  (void)theme;
  (void)account_id;
  (void)name;
  (void)message_id;
}

void mxu_net_dialog_moderation(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the "Ignored & Blocked" dialog
  (void)theme;
}
