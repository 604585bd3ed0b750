// The video panel's rows that other panels and the arcade menu reuse.
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// The arcade rows' yes/no toggle; true when clicked.
bool mxu_page_video_yes_no(const char* label, const MxuTheme* theme, const char* id, bool current, float width);
