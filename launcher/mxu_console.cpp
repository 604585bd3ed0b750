// The eleven console rows and their control tables.
#include "launcher/mxu_console.h"

namespace {

// Supplies the constant data that describes eleven console families and holds no state that
// changes. Small tables list controls, panels, file patterns and labels, and the rows of
// g_mxu_consoles point into them. Control, pad-type, screen-model and pattern lists carry a length
// from count_of, while panel lists end in a null pointer. The rows are positional, so a value left
// out shifts the fields after it, and their order must match MxuConsoleIndex. The capture order at
// the end holds codes from the psx control table.
const MxuConsoleControl kPsxControls[] = {
    {"Up", 0},           {"Down", 1},           {"Left", 2},           {"Right", 3},
    {"Triangle", 4},     {"Circle", 5},         {"Cross", 6},          {"Square", 7},
    {"L1", 8},           {"L2", 9},             {"R1", 10},            {"R2", 11},
    {"L3", 12},          {"R3", 13},            {"Start", 14},         {"Select", 15},
    {"L-Stick Up", 16},  {"L-Stick Down", 17},  {"L-Stick Left", 18},  {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21},  {"R-Stick Left", 22},  {"R-Stick Right", 23},
};
// The smsgg and vb rows point at this table too, so a change here reaches three consoles. As in
// the other control tables, each code equals the entry's index; inserting an entry means
// renumbering those after it and updating kSnesOrder.
const MxuConsoleControl kSnesControls[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};
// The face buttons come first here, so the D-pad has codes 4 to 7 and not 0 to 3 as in the other
// tables. kN64Order puts it back in front.
const MxuConsoleControl kN64Controls[] = {
    {"A", 0},          {"B", 1},          {"Z", 2},           {"Start", 3},
    {"D-Pad Up", 4},   {"D-Pad Down", 5}, {"D-Pad Left", 6},  {"D-Pad Right", 7},
    {"L", 8},          {"R", 9},          {"C-Up", 10},       {"C-Down", 11},
    {"C-Left", 12},    {"C-Right", 13},   {"Stick Up", 14},   {"Stick Down", 15},
    {"Stick Left", 16}, {"Stick Right", 17},
};
// Start sits at 7, ahead of X, Y, Z and Mode, so that the first eight entries are exactly the
// controls of the 3-button pad. Moving it would break the counts in kGenesisPadTypes.
const MxuConsoleControl kGenesisControls[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
// L and R come before Start, so codes 6 and 7 mean L and R here but Start and Select in
// kGbControls. Codes cannot be carried from one console to another.
const MxuConsoleControl kGbaControls[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
    {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9},
};
// gb, gbc and nes share one table.
const MxuConsoleControl kGbControls[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
    {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7},
};
// Same names and codes as kSnesControls, but a separate array: editing one does not affect the
// consoles that use the other.
const MxuConsoleControl kNdsControls[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};

// The counts select a leading part of kGenesisControls: 8 stops after Start, 12 takes in X, Y, Z
// and Mode. The ids are what the settings store, so they must keep their meaning if entries are
// added.
const MxuPadTypeRow kGenesisPadTypes[] = {{0, "3-Button", 8}, {1, "6-Button", 12}};

// Only the snes and n64 rows have an order and a grid. This one keeps the table's own sequence,
// and its twelve entries fill the 3 by 4 grid of the snes row.
const int32_t kSnesOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Eighteen entries for the 3 by 6 grid of the n64 row: D-pad, then A, B, Z and Start, the stick,
// the C buttons, and L and R. Each code from 0 to 17 must appear once, since a repeated code would
// push another control out.
const int32_t kN64Order[] = {4, 5, 6, 7, 0, 1, 2, 3, 14, 15, 16, 17, 10, 11, 12, 13, 8, 9};

// No length is stored for panel lists, so the closing null is what stops a reader; without it the
// walk would run past the array.
const char* const kDashGameCtrlSave[] = {"game", "controller", "save", nullptr};
const char* const kDashGameCtrl[] = {"game", "controller", nullptr};
const char* const kDashN64[] = {"game", "controller", "tpak", nullptr};
const char* const kDashNds[] = {"game", "controller", "identity", nullptr};

// Lists naming "hotkeys" are used by exactly those rows whose hotkey_mask is non-zero. Keep the
// two in step when changing a row.
const char* const kSetPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char* const kSetVidAudHot[] = {"video", "audio", "hotkeys", nullptr};
const char* const kSetVidAud[] = {"video", "audio", nullptr};
const char* const kSetGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char* const kSetVidAudSys[] = {"video", "audio", "system", nullptr};
const char* const kSetNds[] = {"video", "audio", "input", nullptr};

// All eleven rows share this list, so a panel added here appears for every console.
const char* const kControllerPanels[] = {"controller_config", nullptr};

// "*.bin" is also listed for genesis and gba, so the extension alone does not identify a console.
const char* const kPatPsx[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
const char* const kPatSnes[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char* const kPatN64[] = {"*.z64", "*.n64", "*.v64"};
const char* const kPatGenesis[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const kPatGba[] = {"*.gba", "*.agb", "*.bin"};
// Shared by the gb and gbc rows, which differ only in the filter text shown with it.
const char* const kPatGb[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const kPatNes[] = {"*.nes"};
const char* const kPatNds[] = {"*.nds", "*.srl"};

const char* const kScreensGba[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};
const char* const kScreensGb[] = {"DMG",           "Game Boy Pocket",
                                  "Game Boy Light", "Black & White",
                                  "Amber (Phosphor)", "Super Game Boy",
                                  "Super Game Boy (No Border)"};

// The descriptor has no count for renderer names, so a table used there must hold exactly two
// labels.
const char* const kRendererNes[] = {"Accelerated", "Software"};

// Taking the array by reference lets the compiler deduce N, and a plain pointer is rejected
// instead of yielding a wrong length. kPatPsx gives 5 and kPatNes gives 1. It would count a
// closing null as an entry, so it does not suit the panel lists.
template <class T, int N>
constexpr int32_t count_of(const T (&)[N]) {
  return N;
}

}  // namespace

// Field order: id, display, binds, media, controls, count, pictures (3),
// max players, has pad types, binding slots, pad types, count, pad binds,
// order, grid cols, grid rows, ports unlimited, save kind, save slots,
// memcard ready, genesis opt, disc, disc serial, hotkeys, the three panel
// lists, screen models, count, patterns, count, filter, renderer names,
// sample-rate row, brand, wordmark.
const MxuConsoleDesc g_mxu_consoles[MXU_CONSOLE_COUNT] = {
    {"psx", "PLAYSTATION", "psx", "Disc", kPsxControls, count_of(kPsxControls), "pad.tga",
     "pad_analog.tga", "pad_digital.tga", 8, 1, 2, nullptr, 0, 0, nullptr, 0, 0, 0, 2, 2, nullptr,
     0, 1, nullptr, 0x2C391, kDashGameCtrlSave, kSetPsx, kControllerPanels, nullptr, 0, kPatPsx,
     count_of(kPatPsx), "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)", nullptr, 0,
     "brand_psx.tga", nullptr},
    {"snes", "SUPER NINTENDO", nullptr, "ROM", kSnesControls, count_of(kSnesControls), "pad.tga",
     nullptr, nullptr, 2, 0, 1, nullptr, 0, 1, kSnesOrder, 3, 4, 0, 1, 1, nullptr, 0, 0, nullptr,
     0xC7FF, kDashGameCtrl, kSetVidAudHot, kControllerPanels, nullptr, 0, kPatSnes,
     count_of(kPatSnes), "SNES ROM (.sfc .smc .fig .swc)", nullptr, 0, nullptr, nullptr},
    {"n64", "NINTENDO 64", "n64", "ROM", kN64Controls, count_of(kN64Controls), "pad_n64.tga",
     nullptr, nullptr, 4, 0, 1, nullptr, 0, 1, kN64Order, 3, 6, 1, 1, 1, nullptr, 0, 0, nullptr, 0,
     kDashN64, kSetVidAud, kControllerPanels, nullptr, 0, kPatN64, count_of(kPatN64),
     "N64 ROM (.z64 .n64 .v64)", nullptr, 0, "", "wordmark_n64.tga"},
    {"genesis", "SEGA GENESIS", "genesis", "ROM", kGenesisControls, count_of(kGenesisControls),
     "pad_genesis.tga", nullptr, nullptr, 4, 1, 1, kGenesisPadTypes, count_of(kGenesisPadTypes), 1,
     nullptr, 0, 0, 0, 1, 1, nullptr, 1, 0, nullptr, 0, kDashGameCtrl, kSetVidAud,
     kControllerPanels, nullptr, 0, kPatGenesis, count_of(kPatGenesis),
     "Sega Genesis ROM (.bin/.md/.gen/.smd)", nullptr, 0, "brand_genesis.tga", nullptr},
    {"gba", "GAME BOY ADVANCE", "gba", "ROM", kGbaControls, count_of(kGbaControls), "pad_gba.tga",
     nullptr, nullptr, 1, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 1, 1, nullptr, 0, 0, nullptr,
     0x3F5, kDashGameCtrl, kSetGba, kControllerPanels, kScreensGba, count_of(kScreensGba),
     kPatGba, count_of(kPatGba), "Game Boy Advance ROM (.gba)", nullptr, 0, nullptr, nullptr},
    {"gb", "GAME BOY", "gb", "ROM", kGbControls, count_of(kGbControls), "pad_gb.tga", nullptr,
     nullptr, 1, 0, 2, nullptr, 0, 0, nullptr, 0, 0, 0, 1, 1, nullptr, 0, 0, nullptr, 0,
     kDashGameCtrl, kSetVidAudSys, kControllerPanels, kScreensGb, count_of(kScreensGb), kPatGb,
     count_of(kPatGb), "Game Boy ROM (.gb/.gbc)", nullptr, 0, "brand_gb.tga", nullptr},
    {"gbc", "GAME BOY COLOR", "gbc", "ROM", kGbControls, count_of(kGbControls), "pad_gbc.tga",
     nullptr, nullptr, 1, 0, 2, nullptr, 0, 0, nullptr, 0, 0, 0, 1, 1, nullptr, 0, 0, nullptr, 0,
     kDashGameCtrl, kSetVidAudSys, kControllerPanels, kScreensGb, count_of(kScreensGb), kPatGb,
     count_of(kPatGb), "Game Boy Color ROM (.gbc/.gb)", nullptr, 0, "brand_gbc.tga", nullptr},
    {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM", kGbControls, count_of(kGbControls),
     "pad_nes.tga", nullptr, nullptr, 4, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 1, 1, nullptr, 0,
     0, nullptr, 0, kDashGameCtrl, kSetVidAudSys, kControllerPanels, nullptr, 0, kPatNes,
     count_of(kPatNes), "NES ROM (.nes)", kRendererNes, 1, "brand_nes.tga", nullptr},
    {"nds", "NINTENDO DS", "nds", "ROM", kNdsControls, count_of(kNdsControls), "pad_nds.tga",
     nullptr, nullptr, 1, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0,
     kDashNds, kSetNds, kControllerPanels, nullptr, 0, kPatNds, count_of(kPatNds),
     "Nintendo DS ROM (.nds .srl)", nullptr, 1, "brand_nds.tga", nullptr},
    {"smsgg", "MASTER SYSTEM", nullptr, "ROM", kSnesControls, count_of(kSnesControls), "pad.tga",
     nullptr, nullptr, 2, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr,
     0x7FF, kDashGameCtrl, kSetVidAudHot, kControllerPanels, nullptr, 0, nullptr, 0, nullptr,
     nullptr, 0, nullptr, nullptr},
    {"vb", "VIRTUAL BOY", nullptr, "ROM", kSnesControls, count_of(kSnesControls), "pad.tga",
     nullptr, nullptr, 2, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr,
     0x7FF, kDashGameCtrl, kSetVidAudHot, kControllerPanels, nullptr, 0, nullptr, 0, nullptr,
     nullptr, 0, nullptr, nullptr},
};

// The position is the step and the value is the control code. The sequence runs D-pad, left stick,
// then 6, 5, 7, 4 (Cross, Circle, Square, Triangle), right stick, L1, L2, R1, R2, Start, Select,
// L3 and R3. Each code from 0 to 23 occurs once, so a full pass asks for every control without
// repeating one.
const int32_t g_mxu_psx_capture_order[24] = {0, 1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                             20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};
