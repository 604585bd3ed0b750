// The settings a SNES-family game shares with its runtime's config.ini:
// read into the live settings block before the model starts, written back
// key by key (only what the user changed) when the run ends. Any other
// console reads and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherDesc;
struct MxuLauncherSettings;

enum MxuHostCfgKind : int32_t {
  MXU_HOST_CFG_INT = 0,
  MXU_HOST_CFG_BOOL = 1,
  MXU_HOST_CFG_OUTPUT = 2,  // "SDL", "SDL-Software", "OpenGL"
  MXU_HOST_CFG_TEXT = 3,
  MXU_HOST_CFG_ASPECT = 4,  // "4:3", "8:7", "1:1" and their other words
  MXU_HOST_CFG_VSYNC = 5,   // 1 on, 2 off, 3 adaptive
};

// One shared setting: where it lives in the file, which settings field it
// is, the descriptor option it needs (null: none), how it is written.
struct MxuHostCfgKey {
  const char* section;
  const char* key;
  size_t field;   // offset in MxuLauncherSettings
  size_t length;  // text fields: capacity in bytes
  int32_t MxuLauncherDesc::*condition;
  MxuHostCfgKind kind;
  int32_t min;
  int32_t max;
};
enum { MXU_HOST_CFG_KEY_COUNT = 26 };
extern const MxuHostCfgKey kMxuHostCfgKeys[MXU_HOST_CFG_KEY_COUNT];

// Case-insensitive (ASCII) equality of two texts.
bool mxu_host_cfg_read(const char* a, const char* b);
// Parses one value by the row's kind into the live settings exchange block;
// false (nothing changed) when it does not parse or lies outside the range.
bool mxu_host_cfg_video(const MxuHostCfgKey* row, const char* value);
// Reads the shared keys of the descriptor's config.ini into the exchange
// block (SNES family only; missing files and bad lines are skipped).
void mxu_host_cfg_load(const MxuLauncherDesc* desc);
// Writes the changed, in-range shared keys (and EnableGamepad1/2 for a
// changed input source) through the INI rewriter (SNES family only).
void mxu_host_cfg_save(const MxuLauncherSettings* now, const MxuLauncherSettings* at_start,
                       const MxuLauncherDesc* desc);
