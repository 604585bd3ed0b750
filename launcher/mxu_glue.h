// The launcher's host glue: the remembered window size, the netplay match
// hand-off from another process and the listed-package check.
#pragma once

#include <cstddef>

struct MxuLauncherDesc;
struct MxuModsService;
struct MxuModPackage;

// A base-10 integer of 200..16384 followed only by white space; else 0.
int mxu_parse_int(const char* text);

// "launcher-window.ini" beside the settings file into out; false when there
// is no settings path or the name would not fit in 1024 bytes.
bool mxu_window_ini_path(const char* config_path, char* out, size_t size);
// The logical size the file holds; false (size untouched) without a valid
// width and height.
bool mxu_window_ini_read(const char* path, int* w, int* h);
// Writes the three lines; false when the file cannot be written.
bool mxu_window_ini_write(const char* path, int w, int h);

// Takes a match another process negotiated (MORVEX_NETPLAY_LAUNCH): 0 when
// none was asked for; 1 when handled, *result 0 play or 1 quit, with the
// answer in "<record>.status".
int mxu_netplay_handoff(const MxuLauncherDesc* desc, const char* rom_path, void* unused, int* result);

// The ".status" line for a refusal (the reason escaped for JSON) into out.
void mxu_handoff_status_line(const char* reason, char* out, size_t size);

// 1 when the mods page lists the package (not all its features hidden).
int mxu_mods_package_listed(const MxuModsService* service, const MxuModPackage* package);
