// Game interface, host side: the game start and end-of-frame wrappers.
#include "host/cyc_game.h"

#include <cstdlib>
#include <cstring>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_run.h"
#include "host/cyc_diag.h"
#include "host/cyc_options.h"
#include "host/cyc_runtime.h"

// Starts the game layer and closes each emulated frame for it. Both steps look the descriptor up
// anew, so a host copy set between them takes over at the next call. A start must get past the
// hook check and then the options before the start slot runs; the frame serial advances after that
// slot, but before after_frame at a frame's end.
const CycGameDesc* g_cyc_game_desc = nullptr;
const CycGameDesc* g_cyc_host_game_desc = nullptr;
u64 g_cyc_frame_serial = 0;
u8 g_cyc_mod_hooks_on = 0;

// Hook-site bookkeeping of the game start; this program has no hook sites,
// so only the start clears it.
static u8 s_hook_sites[65536 / 8];
static i32 s_last_hooked_pc = -1;
static u32 s_hook_counts[3];
static u8 s_hook_check_passed = 0;

const CycGameDesc* cyc_game_desc() {
  return g_cyc_host_game_desc ? g_cyc_host_game_desc : g_cyc_game_desc;
}

bool cyc_game_start() {
  memset(s_hook_sites, 0, sizeof s_hook_sites);
  memset(s_hook_counts, 0, sizeof s_hook_counts);
  // One registration is enough to refuse the start; the loop first names each of them on standard
  // error.
  if (g_cyc_build.hook_count > 0) {
    for (i32 i = 0; i < g_cyc_build.hook_count; i++) {
      const CycHookRegistration* r = &g_cyc_build.hooks[i];
      fprintf(stderr,
              "[cyc hooks] plugin %s registered at $%04X: this program declares no such "
              "[[mod_function_hook]] site (game.toml)\n",
              r->name ? r->name : "?", r->address);
    }
    g_cyc_mod_hooks_on = 0;
    s_last_hooked_pc = -1;
    fprintf(stderr,
            "[cyc hooks] a mod plugin is registered for a hook site this program does not "
            "declare; fix game.toml [[mod_function_hook]] or the plugin\n");
    return false;
  }
  s_hook_check_passed = 1;
  g_cyc_mod_hooks_on = 0;
  s_last_hooked_pc = -1;

  const CycGameDesc* g = cyc_game_desc();
  for (u32 i = 0; i < g_cyc_game_option_arg_count; i++) {
    const CycGameOptionArg* a = &g_cyc_game_option_args[i];
    // A missing descriptor or set_option slot refuses too, so a build without a game accepts no
    // game option. Options before the refused one have already reached the game.
    if (!g || !g->set_option || !g->set_option(g->user_data, a->name, a->value)) {
      fprintf(stderr, "%s: invalid value%s%s\n", a->name, a->value ? " " : "",
              a->value ? a->value : "");
      return false;
    }
  }
  if (g && g->start) g->start(g->user_data);
  g_cyc_frame_serial++;
  return true;
}

void cyc_game_end_frame() {
  if (g_cyc_diag_file) cyc_diag_heartbeat(g_cyc_frame, g_cyc_hw.cycles, g_cyc_cpu.pc);
  g_cyc_frame_serial++;
  const CycGameDesc* g = cyc_game_desc();
  if (g && g->after_frame) g->after_frame(g->user_data);
}
