// The runtime menu's table: the rows gathered when the window loop starts,
// rebuilt into the single pause section "Pausa" with its options tree, the
// mod rows, the disk rows' texts, and the toggle that opens the pause page.
//
// Sections of this file:
//   1. state and appending
//   2. the options tree (cyc_ui_build_arcade_pages)
//   3. mod rows
//   4. building the table and the menu
//   5. dynamic texts
//   6. toggle
#include <cstdio>
#include <cstring>

#include "core/cyc_bus.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/menu/cyc_ui_menu.h"

// ------------------------------------------------ 1. state and appending

CycUiConfig g_cyc_ui_config;
// The menu description points at this array, so the rows must not be refilled while a menu made
// from them exists. cyc_ui_build_menu destroys the old menu before it starts.
CycMenuSetting g_cyc_ui_settings[CYC_UI_MAX_ROWS];
u64 g_cyc_ui_setting_count;
// A record's position here is the number in its "cyc.mod.N" id. Rows point at the texts inside the
// records, which therefore have to stay in place.
CycModSetting g_cyc_ui_mod_settings[CYC_UI_MAX_MODS];
i32 g_cyc_ui_mod_setting_count;

namespace {

// Disk side choices: "Empty", then one per side.
char g_side_labels[CYC_UI_MAX_SIDES][24];
// One entry more than there are sides, because position 0 is "Empty" with the value -1. Labels and
// values run in parallel, so side 0 sits at position 1.
const char* g_side_label_ptrs[CYC_UI_MAX_SIDES + 1];
i32 g_side_values[CYC_UI_MAX_SIDES + 1];

// Dynamic texts.
char g_disk_help[128];
// These buffers are handed to the rows while the table is built, and cyc_ui_refresh_texts writes
// their contents later. They have to be static for the rows' pointers to stay valid.
char g_eject_label[48];
char g_hle_help[2][160];

// View-mode choices offered by the game.
const char* g_view_labels[3];
// Filled without gaps, so a label's position is not the mode number; this array holds the mode for
// each position.
i32 g_view_values[3];

const char* k_hle_labels[] = {"Game default", "On", "Off"};
// Runs parallel to the labels above: "Game default" is -1, "On" is 1 and "Off" is 0, the three
// values cyc_ui_set_value accepts for these rows.
const i32 k_hle_values[] = {-1, 1, 0};
const char* k_sources[] = {"Desactivado", "Teclado", "Mando"};
const char* k_fullscreen[] = {"Ventana", "Pantalla completa"};
const char* k_aspect[] = {"NATIVA", "1:1", "4:3", "16:9", "ESTIRAR"};
const char* k_fps_labels[] = {"30 FPS", "60 FPS", "120 FPS", "180 FPS"};
// The same four values that the kTargetFps rule accepts. A new limit has to be added in both
// places or setting it is refused.
const i32 k_fps_values[] = {30, 60, 120, 180};
// In this list and the next, a label's position is the number stored in the settings, so the order
// can't change without changing what saved settings mean. Filter positions 1 to 3 also select the
// field in filter_intensity.
const char* k_frames[] = {"Desactivado", "Clásico", "Gabinete", "Pixelado", "Metálico"};
const char* k_filters[] = {"NINGUNO", "GRID", "SCANLINES", "CRT", "NÍTIDO"};
const char* k_off_on[] = {"DESACTIVADO", "ACTIVADO"};
const char* k_languages[] = {"Español", "English"};

// Copies the row into the table. Once all 128 places are taken, further rows are dropped without a
// message, so the rows appended last are the ones lost.
void append(const CycMenuSetting& r) {
  if (g_cyc_ui_setting_count < CYC_UI_MAX_ROWS) g_cyc_ui_settings[g_cyc_ui_setting_count++] = r;
}

CycMenuSetting toggle(const char* id, const char* section, const char* label, const char* help = nullptr) {
  return cyc_menu_toggle_row(id, section, label, help);
}

CycMenuSetting action(const char* id, const char* section, const char* label, const char* help = nullptr) {
  return cyc_menu_action_row(id, section, label, help);
}

CycMenuSetting integer(const char* id, const char* section, const char* label, i32 min, i32 max, i32 step,
                       const char* help = nullptr) {
  return cyc_menu_row(id, section, label, CYC_MENU_INTEGER, min, max, step, help);
}

CycMenuSetting colour(const char* id, const char* section, const char* label) {
  return cyc_menu_row(id, section, label, CYC_MENU_COLOUR, 0, 0xFFFFFF, 1);
}

CycMenuSetting choice(const char* id, const char* section, const char* label, i32 min, i32 max, const char** labels,
                      u64 n, const i32* values = nullptr, const char* help = nullptr) {
  return cyc_menu_choice_row(id, section, label, min, max, labels, n, values, help);
}

// Every page uses the same id, which works because the action reads the current page from the open
// menu and not from the row.
CycMenuSetting back_row(const char* page) { return action("cyc.arcade.back", page, "Volver"); }

bool section_is(const CycMenuSetting& r, const char* name) { return r.section && strcmp(r.section, name) == 0; }

}  // namespace

// ------------------------------------------------- 2. the options tree

void cyc_ui_build_arcade_pages(const CycGameDesc* game) {
  // The gathered rows are copied aside because the table is emptied and refilled in page order.
  // Each gathered row lands on one of three pages, chosen by its old section name, between the
  // fixed rows appended here.
  static CycMenuSetting kept[CYC_UI_MAX_ROWS];
  const u64 n = g_cyc_ui_setting_count < CYC_UI_MAX_ROWS ? g_cyc_ui_setting_count : CYC_UI_MAX_ROWS;
  memcpy(kept, g_cyc_ui_settings, n * sizeof kept[0]);
  g_cyc_ui_setting_count = 0;
  // Appends the gathered rows that pass the test, in their old order, with the section replaced by
  // the page. The test sees the old section, because kept itself is not changed.
  auto move_kept = [&](bool (*wanted)(const CycMenuSetting&), const char* page) {
    for (u64 i = 0; i < n; i++) {
      if (!wanted(kept[i])) continue;
      CycMenuSetting r = kept[i];
      r.section = page;
      append(r);
    }
  };

  const char* audio = "Pausa/Opciones/Audio";
  append(action("system.resume", "Pausa", "Reanudar"));
  append(toggle("audio.enabled", audio, "Audio del juego"));
  append(integer("audio.volume", audio, "Volumen", 0, 100, 5));
  // Rows the game filed under "Audio" come in here together with the music rows, after the main
  // volume and before the way back.
  move_kept([](const CycMenuSetting& r) { return section_is(r, "Audio"); }, audio);
  append(back_row(audio));

  const char* p1 = "Pausa/Opciones/Controles/Jugador 1";
  const char* p2 = "Pausa/Opciones/Controles/Jugador 2";
  append(choice("cyc.controls.source.1", p1, "Dispositivo", 0, 2, k_sources, 3));
  append(integer("cyc.controls.deadzone.1", p1, "Zona muerta (%)", 0, 100, 5));
  append(back_row(p1));
  append(choice("cyc.controls.source.2", p2, "Dispositivo", 0, 2, k_sources, 3));
  append(integer("cyc.controls.deadzone.2", p2, "Zona muerta (%)", 0, 100, 5));
  append(back_row(p2));
  append(back_row("Pausa/Opciones/Controles"));

  const char* gfx = "Pausa/Opciones/Gráficos";
  // Offers two of the three modes the setting can hold. The max of 1 is what makes
  // get_settings_row show a stored 2 as full screen.
  append(choice("display.fullscreen", gfx, "Modo de pantalla", 0, 1, k_fullscreen, 2));
  append(choice("cyc.arcade.display_aspect", gfx, "Relación de aspecto", 0, 4, k_aspect, 5));
  append(toggle("graphics.integer_scale", gfx, "Escalado entero"));
  if (game && game->view_modes && game->set_view_mode) {
    static const char* const k_view[3] = {"Nativo", "16:9 fijo", "Adaptativo"};
    u64 count = 0;
    for (int mode = 0; mode < 3; mode++) {
      // Mode 0 is offered to every game that gets this row, the others by their bit. With
      // view_modes 4 the lists become "Nativo", "Adaptativo" and 0, 2, with a count of 2.
      // view_mode_offered applies the same test when a value is set.
      if (mode > 0 && !(game->view_modes & (1u << mode))) continue;
      g_view_labels[count] = k_view[mode];
      g_view_values[count] = mode;
      count++;
    }
    append(choice("display.view_mode", gfx, "Modo de vista", 0, 2, g_view_labels, count, g_view_values));
  }
  // The catch-all: any section other than "Audio" and "Colores" ends up on the graphics page,
  // including the disk, mod and zapper rows and game rows with a section of their own. A new
  // section that needs its own page has to be excluded here, or its rows appear twice.
  move_kept([](const CycMenuSetting& r) { return !section_is(r, "Audio") && !section_is(r, "Colores"); }, gfx);
  append(choice("cyc.arcade.frame_mode", gfx, "Marco", 0, 4, k_frames, 5));
  append(colour("cyc.arcade.frame_rgb", gfx, "Color del marco"));
  append(choice("cyc.arcade.visual_filter", gfx, "Filtro visual", 0, 4, k_filters, 5));
  append(integer("cyc.arcade.filter_intensity", gfx, "Intensidad", 0, 100, 5));
  append(choice("cyc.arcade.game_outlines", gfx, "Bordes del juego", 0, 1, k_off_on, 2));
  append(choice("cyc.arcade.game_shadows", gfx, "Sombras del juego", 0, 1, k_off_on, 2));
  append(integer("cyc.arcade.shadow_intensity", gfx, "Nivel de sombras", 0, 100, 5));
  append(colour("cyc.arcade.game_background_rgb", gfx, "Color del fondo"));
  append(back_row(gfx));

  const char* colours = "Pausa/Opciones/Colores";
  move_kept([](const CycMenuSetting& r) { return section_is(r, "Colores"); }, colours);
  append(back_row(colours));

  const char* language = "Pausa/Opciones/Idioma";
  append(choice("cyc.arcade.language", language, "Idioma", 0, 1, k_languages, 2));
  append(back_row(language));
  append(back_row("Pausa/Opciones"));
}

// ---------------------------------------------------------- 3. mod rows

// Bounded copy, always terminated (mod texts may be of any length).
static void copy_text(char* dst, size_t cap, const char* src) {
  // At most cap - 1 bytes are taken, which leaves room for the terminator: a 96-byte field holds
  // 95 bytes of text. cap must be at least 1, and a cap of 1 yields an empty string.
  const size_t n = strnlen(src, cap - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

static const CycModsOps* mods_ops() { return (const CycModsOps*)g_cyc_ui_config.mods_ops; }

// Takes the next free record without checking for room; both loops of cyc_ui_build_mod_settings
// test the count before they get here. The id is made from the count before it goes up, so it
// matches the record's index.
static CycModSetting* new_mod_setting(const CycModPackage& p, i32 type) {
  CycModSetting* s = &g_cyc_ui_mod_settings[g_cyc_ui_mod_setting_count];
  *s = CycModSetting{};
  snprintf(s->id, sizeof s->id, "cyc.mod.%d", (int)g_cyc_ui_mod_setting_count);
  copy_text(s->package_name, sizeof s->package_name, p.name);
  copy_text(s->package_key, sizeof s->package_key, p.key);
  s->type = type;
  g_cyc_ui_mod_setting_count++;
  return s;
}

void cyc_ui_build_mod_settings() {
  g_cyc_ui_mod_setting_count = 0;
  const CycModsOps* ops = mods_ops();
  // These three operations are the least needed to list anything. The others are checked where
  // they are used.
  if (!ops || !ops->package_count || !ops->describe_package || !ops->describe_option) return;
  void* u = ops->user_data;
  const int packages = ops->package_count(u);
  for (int i = 0; i < packages && g_cyc_ui_mod_setting_count < CYC_UI_MAX_MODS; i++) {
    static CycModPackage p;
    p = CycModPackage{};
    // A package that can't be described or lacks one of its two listing flags is left out along
    // with its options. A disabled package is listed, since its row is the switch that enables it.
    if (!ops->describe_package(u, i, &p) || !p.installed || !p.shown) continue;
    CycModSetting* ps = new_mod_setting(p, CYC_MOD_PACKAGE);
    copy_text(ps->label, sizeof ps->label, p.label);
    copy_text(ps->help, sizeof ps->help, p.help);
    append(toggle(ps->id, "Mods", ps->label, ps->help));
    static CycModOption o;
    for (int j = 0; g_cyc_ui_mod_setting_count < CYC_UI_MAX_MODS; j++) {
      o = CycModOption{};
      // The first index that can't be described marks the end of the package's options. The loop
      // also stops when the records run out.
      if (!ops->describe_option(u, i, j, &o)) break;
      CycMenuSetting r{};
      CycModChoice c;
      int choices = 0;
      static CycModChoice got[CYC_UI_MOD_CHOICES];
      if (o.type == CYC_MOD_CHOICE && ops->describe_choice) {
        // Reads choices until the service has no more or 16 have been taken; later ones are not
        // offered. They wait in got because the option has no record yet.
        for (; choices < CYC_UI_MOD_CHOICES; choices++) {
          c = CycModChoice{};
          if (!ops->describe_choice(u, i, j, choices, &c)) break;
          got[choices] = c;
        }
      }
      if (o.type == CYC_MOD_ON_OFF) {
        // The row is made first with empty id and texts, which are filled in below. That way an
        // option that turns out to be unusable is skipped without using up a record.
        r = toggle(nullptr, "Mods", nullptr);
      } else if (o.type == CYC_MOD_NUMBER) {
        // A step below 1 is raised to 1, so that the row can still move.
        r = integer(nullptr, "Mods", nullptr, o.min, o.max, o.step < 1 ? 1 : o.step);
      } else if (o.type == CYC_MOD_CHOICE && choices > 0) {
        r = choice(nullptr, "Mods", nullptr, 0, choices - 1, nullptr, (u64)choices);
      } else {
        // Reached by an unknown type and by a choice option that has no choices. The loop goes on
        // with the next option.
        continue;
      }
      CycModSetting* s = new_mod_setting(p, o.type);
      copy_text(s->option_key, sizeof s->option_key, o.key);
      copy_text(s->label, sizeof s->label, o.label);
      copy_text(s->help, sizeof s->help, p.help);
      // The help starts with the package's text and adds the option's after ": ". Each copy gets
      // just the space that is left, so a package text that fills all 511 bytes stays as it is and
      // the rest is cut off.
      if (o.help[0]) {
        const size_t used = strlen(s->help);
        copy_text(s->help + used, sizeof s->help - used, ": ");
        copy_text(s->help + strlen(s->help), sizeof s->help - strlen(s->help), o.help);
      }
      for (int k = 0; k < choices && o.type == CYC_MOD_CHOICE; k++) {
        copy_text(s->choice_values[k], sizeof s->choice_values[k], got[k].value);
        copy_text(s->choice_labels[k], sizeof s->choice_labels[k], got[k].label);
        // The pointer leads into the same record, so a copied or moved record would still point at
        // the old one's labels.
        s->choice_label_ptrs[k] = s->choice_labels[k];
      }
      s->choice_count = o.type == CYC_MOD_CHOICE ? choices : 0;
      r.id = s->id;
      r.label = s->label;
      r.help = s->help;
      if (o.type == CYC_MOD_CHOICE) r.choice_labels = s->choice_label_ptrs;
      append(r);
    }
  }
}

// ------------------------------------------- 4. building the table and menu

CycMenu* cyc_ui_build_menu(const CycUiConfig* config) {
  // The old menu goes first, because it was made from the table and configuration that are
  // overwritten next.
  if (g_cyc_ui_menu) {
    cyc_menu_destroy(g_cyc_ui_menu);
    g_cyc_ui_menu = nullptr;
  }
  // Without a configuration the record is zeroed, so the hooks are null and there is no game or
  // disk. The rows that need neither are still built.
  g_cyc_ui_config = config ? *config : CycUiConfig{};
  g_cyc_ui_setting_count = 0;
  g_cyc_ui_quit_confirm_ms = 0;
  const CycGameDesc* game = g_cyc_ui_config.game;

  if (g_cyc_ui_config.disk) {
    // The label arrays have room for 16 sides, so further ones are not offered. With no sides the
    // row keeps the single choice "Empty".
    const u32 sides = g_fds_side_count < CYC_UI_MAX_SIDES ? g_fds_side_count : CYC_UI_MAX_SIDES;
    g_side_label_ptrs[0] = "Empty";
    g_side_values[0] = -1;
    for (u32 i = 0; i < sides; i++) {
      // Two sides make a disk: side index 3 gives 3 / 2 + 1 = 2 and a remainder of 1, which reads
      // "Disk 2 Side B".
      snprintf(g_side_labels[i], sizeof g_side_labels[i], "Disk %u Side %c", i / 2 + 1, 'A' + (int)(i % 2));
      g_side_label_ptrs[i + 1] = g_side_labels[i];
      g_side_values[i + 1] = (i32)i;
    }
    append(choice("cyc.disk.side", "Disk Drive", "In the drive", -1, (i32)sides - 1, g_side_label_ptrs, sides + 1,
                  g_side_values, g_disk_help));
    append(action("cyc.disk.next", "Disk Drive", "Swap to the next side", "Eject, turn the disk over, insert."));
    append(action("cyc.disk.eject", "Disk Drive", g_eject_label, "Take the disk out, or put the selected side in."));
    static const char* const k_hle_ids[2] = {"cyc.hle.0", "cyc.hle.1"};
    for (int i = 0; i < 2; i++)
      append(choice(k_hle_ids[i], "Disk Drive", g_fds_hle_switches[i].label, -1, 1, k_hle_labels, 3, k_hle_values,
                    g_hle_help[i]));
  }
  // Game rows come before the runtime's own, and move_kept keeps that order, so on a shared page
  // the game's rows stand above rows such as the music volume.
  if (game && game->menu_rows)
    for (u64 i = 0; i < game->menu_row_count; i++) append(game->menu_rows[i]);
  cyc_ui_build_mod_settings();
  append(toggle("cyc.arcade.show_fps", "Gráficos", "Mostrar FPS", "Muestra los FPS de NES y pantalla."));
  CycMenuSetting fps = choice("cyc.arcade.target_fps", "Gráficos", "Límite de FPS", 30, 180, k_fps_labels, 4,
                              k_fps_values, "La NES mantiene su velocidad original.");
  // The shared helper has no step argument, so the step is set on the finished row before it is
  // appended.
  fps.step = 30;
  append(fps);
  append(toggle("cyc.arcade.vsync", "Gráficos", "VSync", "Solo se aplica con el limite de 60 FPS."));
  append(toggle("cyc.arcade.music_enabled", "Audio", "Música de fondo",
                "Sustituye la pista de fondo durante la partida."));
  append(integer("cyc.arcade.music_volume", "Audio", "Volumen de música", 0, 100, 5,
                 "Volumen propio de la pista externa."));
  // Decided once, when the table is built; a zapper attached later does not add these rows.
  if (g_cyc_zapper.attached) {
    append(toggle("cyc.zapper.mouse", "Zapper", "Mouse aiming", "Aim with the mouse and fire with the left button."));
    append(toggle("cyc.zapper.crosshair", "Zapper", "Crosshair", "Show the aiming marker."));
  }
  // Has to run after the rows above are gathered and before the two below. It moves any "Pausa"
  // row it finds to the graphics page, so the last two would leave the pause page if they were
  // appended earlier.
  cyc_ui_build_arcade_pages(game);
  append(action("cyc.return_to_launcher", "Pausa", "Volver al menú principal",
                "Termina la partida y regresa al menu principal."));
  append(action("cyc.quit", "Pausa", "Cerrar juego", "Cierra el juego."));
  // Fills the text buffers the disk rows were given, so that they hold text before the menu is
  // created.
  cyc_ui_refresh_texts();

  CycMenuDesc d{};
  d.title = "BEXIL TWINS 1983 - PAUSA";
  d.platform = g_cyc_ui_config.disk ? "FAMICOM DISK SYSTEM" : "NES";
  d.console_tag = "nes";
  d.confirm_label = "Enter / A";
  d.back_label = "Backspace / B";
  d.style_bits = 2;
  d.option_bits = 1;
  d.extra_rows = g_cyc_ui_settings;
  // The count is copied here, so a row appended after this point is not part of the menu.
  d.extra_row_count = g_cyc_ui_setting_count;
  // The functions are matched by position. Some share a signature, such as cyc_ui_on_saved and
  // cyc_ui_on_open_close, so the compiler would not notice if two of those changed places.
  d.callbacks = CycMenuCallbacks{cyc_ui_get_value,   cyc_ui_set_value,     cyc_ui_run_action, cyc_ui_is_available,
                                 cyc_ui_on_saved,    cyc_ui_on_open_close, cyc_ui_get_text,   cyc_ui_set_text,
                                 cyc_ui_get_preview, cyc_ui_get_colors,    cyc_ui_set_colors};
  g_cyc_ui_menu = cyc_menu_create(&d);
  return g_cyc_ui_menu;
}

// ---------------------------------------------------------- 5. texts

static const char* source_name(const char* source) {
  // Words the origin of a switch's state for the help text. Names without a wording of their own,
  // such as "env", are shown as they are.
  if (!source) return "default";
  if (strcmp(source, "game.toml") == 0) return "the game's default";
  if (strcmp(source, "settings") == 0) return "your setting";
  return source;
}

void cyc_ui_refresh_texts() {
  if (!g_cyc_ui_config.disk) return;
  const u64 now = g_cyc_ui_config.ticks_ms ? g_cyc_ui_config.ticks_ms() : 0;
  CycDiskStatus st;
  cyc_disk_status(cyc_disk_control(), now, &st);
  // The order sets which state wins: a pending write is reported before the swap, and the swap
  // before the empty drive, since an empty drive is a normal part of a swap.
  if (st.waiting_for_write) {
    snprintf(g_disk_help, sizeof g_disk_help, "Waiting for the disk write to finish.");
  } else if (st.swap_pending) {
    snprintf(g_disk_help, sizeof g_disk_help, "Swapping: the drive is empty for a moment.");
  } else if (st.current_side < 0) {
    snprintf(g_disk_help, sizeof g_disk_help, "The drive is empty.");
  } else {
    const bool save = st.save_status && st.save_status[0];
    snprintf(g_disk_help, sizeof g_disk_help, "Motor %s.%s%s", st.motor_on ? "on" : "off", save ? " Save: " : "",
             save ? st.save_status : "");
  }

  // The same test that "cyc.disk.eject" makes when it is pressed: a disk in the drive or a swap
  // under way reads as ejecting, anything else as inserting.
  if (st.current_side >= 0 || st.swap_pending) {
    snprintf(g_eject_label, sizeof g_eject_label, "Eject the disk");
  } else {
    // No side acted on yet reads "NO DISK" whatever the count.
    const i32 s = g_disk_last_action_side < 0 ? -1 : g_disk_last_action_side % (st.side_count > 0 ? st.side_count : 1);
    // The side named is the one the action would insert. With side 3 as the last one and 2 sides,
    // s is 1, which gives "DISK 1 SIDE B".
    char name[24];
    if (s < 0)
      snprintf(name, sizeof name, "NO DISK");
    else
      snprintf(name, sizeof name, "DISK %d SIDE %c", s / 2 + 1, 'A' + s % 2);
    snprintf(g_eject_label, sizeof g_eject_label, "Insert %s", name);
  }

  const CycFdsHleResolved& r = g_fds_hle_resolved;
  // Position 0 is the automatic swap and position 1 the fast load, the same order as the
  // "cyc.hle.N" ids and hle_byte. The arrays let one loop write both help texts.
  const u8 refused[2] = {r.auto_refused, r.fast_refused};
  const char* reason[2] = {r.auto_reason, r.fast_reason};
  const u8 on[2] = {r.auto_on, r.fast_on};
  const char* source[2] = {r.auto_source, r.fast_source};
  for (int i = 0; i < 2; i++) {
    // A refused switch shows the reason in place of its usual help. Otherwise the text ends with
    // the state in force and its origin, which tells the player what "Game default" amounts to.
    if (refused[i])
      snprintf(g_hle_help[i], sizeof g_hle_help[i], "Unavailable: %s.", reason[i] ? reason[i] : "");
    else
      snprintf(g_hle_help[i], sizeof g_hle_help[i], "%s Now %s (%s).", g_fds_hle_switches[i].help, on[i] ? "on" : "off",
               source_name(source[i]));
  }
}

// ---------------------------------------------------------- 6. toggle

void cyc_ui_toggle_menu() {
  CycMenu* m = g_cyc_ui_menu;
  if (!m) return;
  if (m->open) {
    cyc_menu_close(m);
    return;
  }
  // section_count is one past the last index and so stands for "not found".
  u64 pause = m->section_count;
  for (u64 k = 0; k < m->section_count; k++)
    if (strcmp(m->sections[k], "Pausa") == 0) {
      pause = k;
      break;
    }
  // Without a "Pausa" section the menu stays closed. The test comes before cyc_menu_open, so a
  // failed search leaves the menu as it was.
  if (pause == m->section_count) return;
  cyc_menu_open(m);
  // The pause page is entered directly, skipping the section list. The section has to be set
  // before cyc_menu_select_first, which is called to place the cursor in it.
  m->current_section = pause;
  m->in_section = 1;
  cyc_menu_select_first(m);
}

bool cyc_ui_menu_open() { return g_cyc_ui_menu && g_cyc_ui_menu->open; }
