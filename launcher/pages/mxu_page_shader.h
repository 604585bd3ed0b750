// The shader preset catalogue: GLSL presets found below "assets/shaders"
// beside the program, with their display names, and the file comparison the
// shader row matches the stored path with. No exception leaves the module.
#pragma once

#include <string>
#include <vector>

struct MxuLauncherState;

struct MxuShaderPreset {
  std::string name;  // display name
  std::string path;  // full path, '/' separators
};

// Rebuilt by every scan, sorted by name in byte order.
extern std::vector<MxuShaderPreset> g_mxu_shader_presets;

// Test seam: when set, the folder scanned instead of "assets/shaders".
extern const char* g_mxu_shader_root_override;

// The scanned folder: "assets/shaders" beside the program, resolved once.
std::string mxu_shader_root();

// Rebuilds g_mxu_shader_presets; a missing root leaves it empty. Folder
// links are not followed; names starting with '_' or '.' are left out.
void mxu_shader_scan_presets();
// The extension, lower-cased, is exactly ".glsl" or ".glslp".
bool mxu_shader_is_preset_file(const char* path);
// "crt/crt-royale_fast.glslp" -> "Crt Crt Royale Fast".
std::string mxu_shader_display_name(const char* relative_path);
// Same volume and file id, as given or with `other` taken against the
// program's folder; a null or empty path or any error: false.
bool mxu_shader_same_file(const char* preset_path, const char* other);

// File picker completion of the shader row's Browse: stores a chosen file.
void mxu_cb_shader_picked(MxuLauncherState* state, const char* path);
