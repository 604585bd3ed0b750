// The "Installed packages" view of the mods page: the package list with its
// search, and the selected package's detail (links, enable switch, version
// rollback, removal, its own options). With the features view on offer it
// only lists, installs, rolls back and removes. UI thread only.
#pragma once

struct MxuLauncherState;
struct MxuTheme;
struct MxuModPackage;

// The view; nothing without package_count and get_package.
void mxu_mods_page_packages(MxuLauncherState* state, const MxuTheme* theme);
// Empty query: true. Else whether the query occurs, ASCII case aside, in
// "name id author description".
bool mxu_mods_package_matches(const char* query, const MxuModPackage* package);
