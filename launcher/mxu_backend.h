// The launcher's frame loop, and the path of every asset it reads.
#pragma once

#include <string>

#include "core/cyc_types.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"

struct MxuTheme;

// Texture slots the pages read.
struct MxuTextureSlots {
  MxuTexture logo;
  MxuTexture pad;
  MxuTexture pad_analog, pad_digital;
  MxuTexture brand;
  MxuTexture wordmark;
  MxuTexture carts[5];  // empty, red, blue, yellow, green
  MxuTexture tpak_empty;
  MxuTexture verdict[4];  // ok, warn, bad, none
  MxuTexture memcard;
  MxuTexture arcade_logo;  // arcade-menu mode only
};

extern MxuTextureSlots g_mxu_textures;
extern u8 g_mxu_pad_nav;             // a gamepad button reached the UI
extern i32 g_mxu_automap_pos;        // -1: no auto-map sequence runs
extern i32 g_mxu_automap_player;

// Runs the launcher's frames until an action or a close; returns the action.
MxuAction mxu_backend_run(MxuPlatform* p, MxuLauncherState* state, const MxuTheme* theme);

// Backslashes to '/'; absolute paths kept, others joined to the program's
// folder (SDL_GetBasePath).
std::string mxu_shell_asset_path(const char* path);
// The same against a given base folder (null: empty); for tests.
std::string mxu_shell_asset_path_in(const char* base, const char* path);

// Colour-key tolerance of a pad picture: none (-1) for 32-bit TGA files,
// else 24 (also when the header cannot be read).
int mxu_shell_pad_picture_key(const char* path);

// The live picture's place in a target rectangle of w x h pixels.
struct MxuLiveRect {
  float x, y, w, h;
};
MxuLiveRect mxu_live_picture_rect(float x, float y, float w, float h, int aspect, bool integer_scale);
