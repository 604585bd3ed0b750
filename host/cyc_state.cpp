// Save states (bodies being filled in).
#include "host/cyc_state.h"

#include <cstdio>

CycStateSection g_cyc_state_sections[CYC_STATE_MAX_SECTIONS];
int g_cyc_state_section_count;
CycStateHostHook g_cyc_state_host_hook;
CycToast g_cyc_toast;
u8 g_cyc_events_off;

static void set_err(char* err, const char* text) {
  if (err) snprintf(err, CYC_STATE_ERR_SIZE, "%s", text);
}

// stand-in: the state writer is being built.
bool cyc_state_write(u8** out, size_t* out_size, char* err) {
  *out = nullptr;
  *out_size = 0;
  set_err(err, "out of memory");
  return false;
}
// stand-in: the state reader is being built.
bool cyc_state_read(const u8*, size_t, char* err) {
  set_err(err, "not a save state");
  return false;
}
// stand-in: the file functions are being built.
bool cyc_state_save_file(const char*, char* err) {
  set_err(err, "cannot write the save state file");
  return false;
}
bool cyc_state_load_file(const char*, char* err) {
  set_err(err, "no save state there");
  return false;
}
void cyc_state_quick_path(char out[CYC_STATE_QUICK_PATH_SIZE]) { snprintf(out, CYC_STATE_QUICK_PATH_SIZE, "saves/game.cycstate"); }
bool cyc_state_quick_save() { return false; }  // stand-in: being built
bool cyc_state_quick_load() { return false; }  // stand-in: being built
u32 cyc_state_layout_hash() { return 0x7AEA8EA1u; }
u32 cyc_state_program_crc() { return 0; }
bool cyc_state_register_section(const char*, int (*)(void*, int), int (*)(const void*, int)) { return false; }
bool cyc_state_set_section_check(const char*, int (*)(const void*, int)) { return false; }
bool cyc_state_board_check(const CycCart*) { return false; }
int cyc_present_bg_state_save(void*, int) { return 0; }
int cyc_present_bg_state_check(const void*, int size) { return size == 0; }
int cyc_present_bg_state_load(const void*, int) { return 0; }
