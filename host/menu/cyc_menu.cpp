// The in-game menu model.
//
// Sections of this file:
//   1. standard rows and creation
//   2. listing a page, availability
//   3. navigation: enter, back, breadcrumb
//   4. activation of the current item
//   5. status, open and close, commands
#include "host/menu/cyc_menu.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a table of settings rows and turns navigation commands into cursor moves, page changes
// and calls to the host's callbacks. Pages are not stored: each row carries a slash-separated
// path, and a listing is worked out from those paths every time the cursor moves or an item is
// looked up. Commands pass through cyc_menu_command_on, which moves between the section list, a
// section and its sub-pages, and hands the current item to cyc_menu_activate. That function reads
// and writes values through the callbacks, so the menu holds no settings itself. The global menu
// starts null, and commands are refused while it is.
CycMenu* g_cyc_ui_menu = nullptr;

// ---------------------------------------------------------------- 1. creation

namespace {

// Used in place of the English labels when the console tag is "nes"; both lists follow the same
// order, since a label's position is the stored value.
const char* k_fullscreen_es[] = {"Ventana", "Sin bordes", "Exclusiva"};
const char* k_fullscreen_en[] = {"Windowed", "Borderless", "Exclusive"};
const char* k_texture_filter[] = {"Nearest", "Linear"};
const char* k_fmv_filter[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// Bits that name a standard row.
constexpr u64 k_standard_mask = (1ull << 22) - 1;

// Each round clears the lowest set bit, so the loop runs once per set bit: 0b1011 becomes 0b1010,
// 0b1000, 0 and gives 3.
u64 popcount64(u64 v) {
  u64 n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

}  // namespace

// Zeroes the row first, so the choice fields stay null and 0 for the other kinds. The strings are
// kept by pointer and must outlive the row.
CycMenuSetting cyc_menu_row(const char* id, const char* section, const char* label, u32 kind, i32 min, i32 max,
                            i32 step, const char* help) {
  CycMenuSetting r{};
  r.id = id;
  r.section = section;
  r.label = label;
  r.help = help;
  r.kind = kind;
  r.min = min;
  r.max = max;
  r.step = step;
  return r;
}

CycMenuSetting cyc_menu_toggle_row(const char* id, const char* section, const char* label, const char* help) {
  return cyc_menu_row(id, section, label, CYC_MENU_TOGGLE, 0, 1, 1, help);
}

CycMenuSetting cyc_menu_action_row(const char* id, const char* section, const char* label, const char* help) {
  return cyc_menu_row(id, section, label, CYC_MENU_ACTION, 0, 0, 0, help);
}

// With values null, label k stands for min + k; otherwise values[k] is what gets stored for it,
// and both arrays need n entries. The arrays are kept by pointer.
CycMenuSetting cyc_menu_choice_row(const char* id, const char* section, const char* label, i32 min, i32 max,
                                   const char** labels, u64 n, const i32* values, const char* help) {
  CycMenuSetting r = cyc_menu_row(id, section, label, CYC_MENU_CHOICE, min, max, 1, help);
  r.choice_labels = labels;
  r.choice_count = n;
  r.choice_values = values;
  return r;
}

// True for a path with an empty component, such as "/a", "a/" or "a//b"; such a row is never
// listed and adds no section. A null or empty path is not hidden: it falls under "Settings".
bool cyc_menu_path_invisible(const char* s) {
  if (!s || !*s) return false;
  if (s[0] == '/' || s[strlen(s) - 1] == '/') return true;
  return strstr(s, "//") != nullptr;
}

// Counts the rows first, allocates exactly that many, then fills them in display order. The count
// and the add calls must agree, so a new standard row has to be covered by both the mask and an
// add below. Returns null when there is nothing to show or memory runs out.
CycMenu* cyc_menu_create(const CycMenuDesc* d) {
  if (!d) return nullptr;
  const u64 bits = d->standard_rows & k_standard_mask;
  // The menu-look bit makes two rows, dimming and opacity, hence the extra one. Menu look, quit
  // and three extra rows give 2 + 1 + 3 = 6.
  const u64 count = popcount64(bits) + ((bits & CYC_STD_MENU_LOOK) ? 1 : 0) + d->extra_row_count;
  if (count == 0) return nullptr;

  CycMenuSetting* rows = (CycMenuSetting*)calloc(count, sizeof *rows);
  const char** confirm = nullptr;
  const char** vm_labels = nullptr;
  i32* vm_values = nullptr;
  bool failed = rows == nullptr;
  // A parallel array with one text per row, null for rows that act at once. It is made only when a
  // row that asks twice is present.
  if (!failed && (bits & (CYC_STD_RETURN_TO_LAUNCHER | CYC_STD_QUIT))) {
    confirm = (const char**)calloc(count, sizeof *confirm);
    failed = confirm == nullptr;
  }
  u64 vm_count = 0;
  if (!failed && (bits & CYC_STD_VIEW_MODE)) {
    vm_labels = (const char**)calloc(3, sizeof *vm_labels);
    vm_values = (i32*)calloc(3, sizeof *vm_values);
    failed = !vm_labels || !vm_values;
    if (!failed) {
      static const char* const k_defaults[3] = {"Native", "16:9 fixed", "Adaptive"};
      for (int mode = 0; mode < 3; mode++) {
        // Mode 0 is offered whatever the bits say, so the list is never empty. With view_mode_bits
        // = 4 only mode 2 joins it: the values become {0, 2} and vm_count is 2.
        if (mode > 0 && !(d->view_mode_bits & (1u << mode))) continue;
        vm_labels[vm_count] = d->view_mode_labels[mode] ? d->view_mode_labels[mode] : k_defaults[mode];
        vm_values[vm_count] = mode;
        vm_count++;
      }
    }
  }
  // One exit for every failed allocation; the pointers start null, and free accepts null, so it
  // does not matter which one failed.
  if (failed) {
    free(rows);
    free(confirm);
    free(vm_labels);
    free(vm_values);
    return nullptr;
  }

  u64 n = 0;
  // Writes the confirmation before n moves on, so the text and its row share an index; activation
  // relies on that to find it.
  auto add = [&](const CycMenuSetting& r, const char* confirmation = nullptr) {
    assert(n < count);
    if (confirm) confirm[n] = confirmation;
    rows[n++] = r;
  };
  const bool nes = d->console_tag && strcmp(d->console_tag, "nes") == 0;
  const i32 max_window = d->max_window_scale > 0 ? d->max_window_scale : 8;
  const i32 max_resolution = d->max_resolution_scale > 0 ? d->max_resolution_scale : 8;
  const i32 max_slot = d->max_state_slot > 0 ? d->max_state_slot : 10;
  // A resume section moves the resume row to the top, with its own wording; otherwise it comes
  // later, among the system rows.
  const bool resume_first = (bits & CYC_STD_RESUME) && d->resume_section;

  if (resume_first) add(cyc_menu_action_row("system.resume", d->resume_section, "Reanudar", "Continúa la partida."));
  if (bits & CYC_STD_FULLSCREEN)
    add(cyc_menu_choice_row("display.fullscreen", "Pantalla", "Pantalla completa", 0, 2,
                            nes ? k_fullscreen_es : k_fullscreen_en, 3, nullptr,
                            "Cambiar entre ventana y pantalla completa."));
  if (bits & CYC_STD_WINDOW_SCALE)
    add(cyc_menu_row("display.window_scale", "Pantalla", "Escala de ventana", CYC_MENU_INTEGER, 1, max_window, 1,
                     "Cambiar el tamaño de la ventana."));
  if (bits & CYC_STD_VIEW_MODE) {
    // The maximum is the last value offered, not the number of modes: for {0, 2} it is 2.
    add(cyc_menu_choice_row("display.view_mode", "Display", "View mode", 0, vm_values[vm_count - 1], vm_labels,
                            vm_count, vm_values, "Native, fixed widescreen, or live window aspect."));
  }
  if (bits & CYC_STD_WIDESCREEN_HUD)
    add(cyc_menu_toggle_row("display.widescreen_hud", "Display", "Edge HUD",
                            "Anchor status groups to widescreen edges."));
  if (bits & CYC_STD_MENU_LOOK) {
    add(cyc_menu_row("display.menu_dim", "Display", "Game dimming", CYC_MENU_INTEGER, 0, 100, 10,
                     "How dark the game gets behind a menu."));
    add(cyc_menu_row("display.menu_opacity", "Display", "Menu opacity", CYC_MENU_INTEGER, 0, 100, 10,
                     "How solid the menus' backgrounds are."));
  }
  if (bits & CYC_STD_INTEGER_SCALE)
    add(cyc_menu_toggle_row("graphics.integer_scale", "Gráficos", "Escalado entero",
                            "Ajusta la imagen a múltiplos enteros de píxeles."));
  if (bits & CYC_STD_LINEAR_FILTER)
    add(cyc_menu_toggle_row("graphics.linear_filter", "Gráficos", "Filtro lineal",
                            "Suaviza la imagen final del juego."));
  if (bits & CYC_STD_TEXTURE_FILTER)
    add(cyc_menu_choice_row("graphics.texture_filter", "Gráficos", "Texture filtering", 0, 1, k_texture_filter, 2,
                            nullptr, "Choose nearest or linear sampling."));
  if (bits & CYC_STD_FMV_FILTER)
    add(cyc_menu_choice_row("graphics.fmv_filter", "Gráficos", "FMV filtering", 0, 3, k_fmv_filter, 4, nullptr,
                            "Choose how full-motion video is scaled up."));
  if (bits & CYC_STD_RESOLUTION_SCALE)
    add(cyc_menu_row("graphics.resolution_scale", "Gráficos", "Resolution scale", CYC_MENU_INTEGER, 1, max_resolution,
                     1, "Set the internal rendering resolution."));
  if (bits & CYC_STD_COLOR_CORRECTION)
    add(cyc_menu_toggle_row("graphics.color_correction", "Gráficos", "Color correction",
                            "Use display-aware handheld color correction."));
  if (bits & CYC_STD_LCD_GHOSTING)
    add(cyc_menu_toggle_row("graphics.lcd_ghosting", "Gráficos", "LCD ghosting",
                            "Simulate the original LCD response."));
  if (bits & CYC_STD_AUDIO_ENABLED)
    add(cyc_menu_toggle_row("audio.enabled", "Audio", "Audio", "Activa o silencia el audio del juego."));
  if (bits & CYC_STD_AUDIO_VOLUME)
    add(cyc_menu_row("audio.volume", "Audio", "Volumen", CYC_MENU_INTEGER, 0, 100, 5, "Ajusta el volumen del juego."));
  if ((bits & CYC_STD_RESUME) && !resume_first)
    add(cyc_menu_action_row("system.resume", "Sistema", "Continuar partida", "Cierra el menú y continúa la partida."));
  if (bits & CYC_STD_STATE_SLOT)
    add(cyc_menu_row("system.state_slot", "Sistema", "State slot", CYC_MENU_INTEGER, 1, max_slot, 1,
                     "The slot Save state and Load state use."));
  if (bits & CYC_STD_SAVE_STATE)
    add(cyc_menu_action_row("system.save_state", "Sistema", "Save state", "Save the current state."));
  if (bits & CYC_STD_LOAD_STATE)
    add(cyc_menu_action_row("system.load_state", "Sistema", "Load state", "Load the current state slot."));
  if (bits & CYC_STD_PAUSE_IN_MENU)
    add(cyc_menu_toggle_row("system.pause_in_menu", "Sistema", "Pausar en el menú",
                            "Pausa el juego mientras el menú está abierto."));
  if (bits & CYC_STD_RESET)
    add(cyc_menu_action_row("system.reset", "Sistema", "Reiniciar juego", "Reinicia la consola emulada."));
  if (bits & CYC_STD_RETURN_TO_LAUNCHER)
    add(cyc_menu_action_row("system.return_to_launcher", "Sistema", "Volver al launcher",
                            "Close the game, open the launcher. Press twice."),
        "Press again for the launcher");
  if (bits & CYC_STD_QUIT)
    add(cyc_menu_action_row("system.quit", "Sistema", "Quit game", "Close the game. Press twice."),
        "Press again to quit");
  // Runs before the extra rows are added, so those keep their own sections. Starting at 1 spares a
  // leading resume row, whose section was chosen separately.
  if (d->standard_section)
    for (u64 i = resume_first ? 1 : 0; i < n; i++) rows[i].section = d->standard_section;
  for (u64 i = 0; i < d->extra_row_count; i++) add(d->extra_rows[i]);
  assert(n == count);

  CycMenu* m = cyc_menu_new(d->title, d->platform, rows, count, d->user_data, &d->callbacks, d->console_tag,
                            d->confirm_label, d->back_label, d->style_bits, d->option_bits);
  // cyc_menu_new leaves the rows alone when it fails, so they are still this function's to free.
  if (!m) {
    free(rows);
    free(confirm);
    free(vm_labels);
    free(vm_values);
    return nullptr;
  }
  // From here cyc_menu_destroy frees the arrays. Ownership passes only now that the menu exists.
  m->owned_rows = rows;
  m->confirm_texts = confirm;
  m->view_mode_labels = vm_labels;
  m->view_mode_values = vm_values;
  return m;
}

// The first component of a visible row's path ("Settings" for none).
static void first_component(const char* section, const char** s, size_t* len) {
  if (!section || !*section) {
    *s = "Settings";
    *len = 8;
    return;
  }
  // The result points into the section string and is not terminated at the slash, so callers must
  // use the length: "Audio/Mix" gives "Audio" with length 5.
  const char* slash = strchr(section, '/');
  *s = section;
  *len = slash ? (size_t)(slash - section) : strlen(section);
}

// Builds a menu over rows the caller keeps: they are neither copied nor owned, and must stay in
// place while the menu lives. Only the callback table and the section names are copied. Everything
// not set here starts at zero.
CycMenu* cyc_menu_new(const char* title, const char* platform, CycMenuSetting* rows, u64 row_count, void* user_data,
                      const CycMenuCallbacks* callbacks, const char* console_tag, const char* confirm_label,
                      const char* back_label, u32 style_bits, u32 option_bits) {
  if (!rows || row_count == 0) return nullptr;
  CycMenu* m = (CycMenu*)calloc(1, sizeof *m);
  if (!m) return nullptr;
  m->title = title;
  m->platform = platform;
  m->rows = rows;
  m->row_count = row_count;
  m->user_data = user_data;
  if (callbacks) m->callbacks = *callbacks;
  m->console_tag = console_tag;
  m->confirm_label = confirm_label;
  m->back_label = back_label;
  m->style_bits = style_bits;
  m->option_bits = option_bits;
  m->dim_alpha = 150.0f / 255.0f;
  m->opacity = 1.0f;

  // There can't be more distinct sections than rows, so this size always suffices. Sections appear
  // in the order in which rows first name them.
  m->sections = (char**)calloc(row_count, sizeof *m->sections);
  if (!m->sections) {
    free(m);
    return nullptr;
  }
  for (u64 i = 0; i < row_count; i++) {
    if (cyc_menu_path_invisible(rows[i].section)) continue;
    const char* s;
    size_t len;
    first_component(rows[i].section, &s, &len);
    bool known = false;
    for (u64 k = 0; k < m->section_count && !known; k++)
      known = strlen(m->sections[k]) == len && memcmp(m->sections[k], s, len) == 0;
    if (known) continue;
    char* copy = (char*)malloc(len + 1);
    if (!copy) {
      // Only the names copied so far exist, and section_count covers exactly those.
      for (u64 k = 0; k < m->section_count; k++) free(m->sections[k]);
      free(m->sections);
      free(m);
      return nullptr;
    }
    memcpy(copy, s, len);
    copy[len] = 0;
    m->sections[m->section_count++] = copy;
  }
  return m;
}

// Rows given straight to cyc_menu_new are not freed, because owned_rows is set only by
// cyc_menu_create.
void cyc_menu_destroy(CycMenu* m) {
  if (!m) return;
  for (u64 k = 0; k < m->section_count; k++) free(m->sections[k]);
  free(m->sections);
  free(m->owned_rows);
  free(m->view_mode_labels);
  free(m->view_mode_values);
  free(m->confirm_texts);
  free(m);
}

// ------------------------------------------------------------- 2. listing

// The current page's prefix: "section" or "section/path"; false when there is none.
static bool page_prefix(const CycMenu* m, char out[256]) {
  if (m->current_section >= m->section_count) return false;
  int w = m->path[0] ? snprintf(out, 256, "%s/%s", m->sections[m->current_section], m->path)
                     : snprintf(out, 256, "%s", m->sections[m->current_section]);
  // snprintf returns the length it wanted, so 256 or more means the text was cut. A cut prefix
  // could match the wrong page, so it counts as no page.
  return w >= 0 && w < 256;
}

// Must use the same default as first_component, or rows without a section would create a
// "Settings" section that lists nothing.
static const char* effective_path(const CycMenuSetting* r) {
  return r->section && *r->section ? r->section : "Settings";
}

// Without an availability callback no row is rejected.
static bool row_rejected(const CycMenu* m, const CycMenuSetting* r) {
  return m->callbacks.is_available && m->callbacks.is_available(m->user_data, r) == 0;
}

// The sub-page a path names below `prefix` (its next component), or null.
static const char* sub_page(const char* path, const char* prefix, size_t plen, size_t* len) {
  // The character after the prefix must be a slash, so that "Audio2/x" is not taken for a child of
  // "Audio". A path shorter than the prefix fails the comparison before that character is read.
  if (strncmp(path, prefix, plen) != 0 || path[plen] != '/' || path[plen + 1] == 0) return nullptr;
  const char* s = path + plen + 1;
  const char* slash = strchr(s, '/');
  *len = slash ? (size_t)(slash - s) : strlen(s);
  return s;
}

// Finds the item at a position on the current page, walking the rows in table order. It returns 1
// with either *row set, for a setting, or *name and its length, for a sub-page; the other stays
// null. The name points into a row's section string and is not terminated. Index ~0 asks for the
// number of items instead. The outputs are cleared first, so a failed lookup leaves nothing stale.
u64 cyc_menu_row_at(const CycMenu* m, u64 index, const CycMenuSetting** row, const char** name, size_t* name_len) {
  if (row) *row = nullptr;
  if (name) *name = nullptr;
  if (name_len) *name_len = 0;
  char prefix[256];
  if (!m || !page_prefix(m, prefix)) return 0;
  const size_t plen = strlen(prefix);
  u64 items = 0;
  for (u64 i = 0; i < m->row_count; i++) {
    const CycMenuSetting* r = &m->rows[i];
    if (cyc_menu_path_invisible(r->section)) continue;
    const char* path = effective_path(r);
    size_t len = 0;
    const char* sub = nullptr;
    if (strcmp(path, prefix) == 0) {
      // This one row disappears when it is rejected, which moves the later items up by one. Other
      // rejected rows stay listed and keep their position.
      if (r->id && strcmp(r->id, "cyc.arcade.filter_intensity") == 0 && row_rejected(m, r)) continue;
    } else {
      sub = sub_page(path, prefix, plen, &len);
      if (!sub) continue;
      // Listed once, at the first row that names it.
      bool seen = false;
      // Looks back for an earlier row naming the same sub-page. On page "A", rows at "A", "A/x",
      // "A/x" and "A/y" list as three items: the row, then x, then y.
      for (u64 j = 0; j < i && !seen; j++) {
        if (cyc_menu_path_invisible(m->rows[j].section)) continue;
        size_t l2;
        const char* s2 = sub_page(effective_path(&m->rows[j]), prefix, plen, &l2);
        seen = s2 && l2 == len && memcmp(s2, sub, len) == 0;
      }
      if (seen) continue;
    }
    if (items == index) {
      if (sub) {
        if (name) *name = sub;
        if (name_len) *name_len = len;
      } else if (row) {
        *row = r;
      }
      return 1;
    }
    items++;
  }
  // No item can have index ~0, so that call runs through all the rows and ends here with the
  // total. For other indexes, getting here means past the end.
  return index == ~0ull ? items : 0;
}

static u64 page_items(const CycMenu* m) { return cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr); }

// Tells whether the cursor may rest on an item. Unless option bit 0 is set it may rest anywhere,
// and activation alone refuses rejected rows. Sub-pages and positions past the end also count as
// available.
bool cyc_menu_row_available(const CycMenu* m, u64 index) {
  if (!m || !(m->option_bits & 1)) return true;
  const CycMenuSetting* r;
  if (!cyc_menu_row_at(m, index, &r, nullptr, nullptr)) return true;
  return !r || !row_rejected(m, r);
}

// Falls back to item 0 when the page is empty or nothing on it is available.
void cyc_menu_select_first(CycMenu* m) {
  if (!m) return;
  const u64 n = page_items(m);
  m->current_row = 0;
  for (u64 i = 0; i < n; i++)
    if (cyc_menu_row_available(m, i)) {
      m->current_row = i;
      return;
    }
}

// ---------------------------------------------------------- 3. navigation

bool cyc_menu_enter(CycMenu* m, u64 index) {
  // Refusing at a full stack keeps the push below within bounds.
  if (!m || m->depth >= CYC_MENU_STACK) return false;
  const CycMenuSetting* r;
  const char* name;
  size_t len;
  if (!cyc_menu_row_at(m, index, &r, &name, &len) || !name) return false;
  const size_t old = strlen(m->path);
  const size_t total = old + (old ? 1 : 0) + len;
  // Leaves room for the terminator. Path "ab" plus name "xyz" needs 2 + 1 + 3 = 6 characters, so
  // the buffer must hold at least 7.
  if (total >= CYC_MENU_PATH) return false;
  // All checks are done by now, so a refused entry leaves the path, the stack and the cursor as
  // they were.
  m->stack[m->depth++] = m->current_row;
  if (old) m->path[old] = '/';
  memcpy(m->path + old + (old ? 1 : 0), name, len);
  m->path[total] = 0;
  // Must follow the path change, because the listing is worked out from the path.
  cyc_menu_select_first(m);
  return true;
}

// Undoes one cyc_menu_enter: drops the last path component, then restores the row the cursor was
// on. Returns false at the top of a section, where the caller has to leave the section instead.
bool cyc_menu_back(CycMenu* m) {
  if (!m || !m->path[0]) return false;
  char* slash = strrchr(m->path, '/');
  if (slash)
    *slash = 0;
  else
    m->path[0] = 0;
  m->current_row = m->depth ? m->stack[--m->depth] : 0;
  return true;
}

// Writes the section and path with each slash shown as " > ", so section "Audio" with path "x/y"
// reads "Audio > x > y". The result is terminated even without a valid section, when it is empty.
void cyc_menu_breadcrumb(const CycMenu* m, char out[CYC_MENU_BREADCRUMB]) {
  out[0] = 0;
  if (!m || m->current_section >= m->section_count) return;
  size_t w = 0;
  auto put = [&](const char* s) {
    for (; *s; s++) {
      const char* piece = *s == '/' ? " > " : nullptr;
      const size_t need = piece ? 3 : 1;
      // Keeps one byte for the terminator, and checks the whole separator at once so that it is
      // never written in part.
      if (w + need >= CYC_MENU_BREADCRUMB) return false;
      if (piece) {
        memcpy(out + w, piece, 3);
      } else {
        out[w] = *s;
      }
      w += need;
    }
    return true;
  };
  if (put(m->sections[m->current_section]) && m->path[0]) {
    if (put("/")) put(m->path);
  }
  out[w] = 0;
}

// ---------------------------------------------------------- 4. activation

static i64 nonneg_mod(i64 a, i64 n) {
  i64 r = a % n;
  return r < 0 ? r + n : r;
}

// Acts on the item under the cursor and returns 1 if something happened. confirm marks an accept
// press, while left and right come with confirm false and only a direction. Sub-pages, actions and
// editors need a fresh accept; integers and choices also answer to held keys.
int cyc_menu_activate(CycMenu* m, int direction, bool confirm, bool repeat) {
  if (!m) return 0;
  const CycMenuSetting* r;
  const char* name;
  if (!cyc_menu_row_at(m, m->current_row, &r, &name, nullptr)) return 0;
  if (name) return confirm && !repeat && cyc_menu_enter(m, m->current_row) ? 1 : 0;
  if (row_rejected(m, r)) return 0;
  const CycMenuCallbacks& cb = m->callbacks;
  void* u = m->user_data;

  switch (r->kind) {
    case CYC_MENU_ACTION: {
      if (!confirm || repeat || !cb.run_action) return 0;
      // Row pointers from the listing point into m->rows, so the difference is the row's index,
      // which is also its index in confirm_texts.
      const u64 index = (u64)(r - m->rows);
      const char* confirmation = m->confirm_texts && index < m->row_count ? m->confirm_texts[index] : nullptr;
      if (confirmation) {
        // The second press counts only while the question is still showing and the cursor is on
        // the same row; otherwise the question is asked again.
        const bool second = m->pending_row && m->status_ticks > 0 && m->pending_row->id && r->id &&
                            strcmp(m->pending_row->id, r->id) == 0;
        if (!second) {
          cyc_menu_set_status(m, confirmation, CYC_MENU_STATUS_TICKS);
          // Must come after cyc_menu_set_status, which clears pending_row.
          m->pending_row = r;
          return 1;
        }
      }
      m->pending_row = nullptr;
      // A false result only leaves out "Done"; the press still counts as handled.
      if (cb.run_action(u, r)) cyc_menu_set_status(m, "Done", CYC_MENU_SAVED_TICKS);
      return 1;
    }
    case CYC_MENU_TEXT:
      if (!confirm || repeat) return 0;
      memset(m->edit_buffer, 0, sizeof m->edit_buffer);
      // Editing starts from an empty text when there is no get_text callback or it reports
      // failure.
      if (cb.get_text && !cb.get_text(u, r, m->edit_buffer, sizeof m->edit_buffer)) m->edit_buffer[0] = 0;
      // Guarantees termination even if the callback filled the whole buffer.
      m->edit_buffer[sizeof m->edit_buffer - 1] = 0;
      m->text_edit = 1;
      return 1;
    case CYC_MENU_COLOUR:
    case CYC_MENU_CUSTOMISE: {
      if (!confirm || repeat) return 0;
      const bool single = r->kind == CYC_MENU_COLOUR;
      if (single) {
        int v = 0;
        // A failed read returns before any editor state is touched, so the editor opens only with
        // a colour to show.
        if (!cb.get_value || !cb.get_value(u, r, &v)) return 0;
        m->colour_value = (u32)v;
      } else {
        u32 c[3] = {};
        if (!cb.get_colors || !cb.set_colors || !cb.get_colors(u, r, c)) return 0;
        memcpy(m->colours, c, sizeof c);
      }
      // Clears what an earlier edit left behind, since the same fields serve every colour row.
      m->edit_tone = 0;
      m->edit_hsv_ready = 0;
      m->edit_line = single ? 1 : 0;
      memset(m->working, 0, sizeof m->working);
      memset(m->hue, 0, sizeof m->hue);
      memset(m->saturation, 0, sizeof m->saturation);
      memset(m->value, 0, sizeof m->value);
      m->single_colour = single ? 1 : 0;
      m->input_guard = 1;
      m->colour_editor = 1;
      m->edited_row = r;
      return 1;
    }
    default:
      break;
  }

  // Toggle, integer, choice.
  int v = 0;
  // Both callbacks are required up front: the new value is worked out from the current one, so it
  // is read afresh on each press.
  if (!cb.set_value || !cb.get_value || !cb.get_value(u, r, &v)) return 0;
  // 64 bits wide, so adding a step to a value near the 32-bit limit can't overflow before it is
  // clamped.
  i64 next = v;
  if (r->kind == CYC_MENU_TOGGLE) {
    // A held key would otherwise flip the setting back and forth.
    if (repeat) return 0;
    next = v == 0 ? 1 : 0;
  } else if (r->kind == CYC_MENU_INTEGER) {
    // A step below 1 counts as 1, so the direction can't be reversed or the row stuck. With step
    // 10 and maximum 100, going up from 95 gives 105, clamped to 100.
    const i64 step = r->step < 1 ? 1 : r->step;
    next = (i64)v + (direction < 0 ? -step : step);
    if (next < r->min) next = r->min;
    if (next > r->max) next = r->max;
  } else if (r->kind == CYC_MENU_CHOICE) {
    const i64 n = r->choice_count ? (i64)r->choice_count : (i64)r->max - r->min + 1;
    if (n < 1) return 0;
    const i64 d = direction < 0 ? -1 : 1;
    if (r->choice_values) {
      // A value missing from the table is treated as the first entry. With values {0, 2} and v =
      // 2, stepping right goes from position 1 to (1 + 1) mod 2 = 0, so the value becomes 0.
      i64 at = 0;
      for (i64 k = 0; k < n; k++)
        if (r->choice_values[k] == v) {
          at = k;
          break;
        }
      next = r->choice_values[nonneg_mod(at + d, n)];
    } else {
      // A value far below min must still land on a choice.
      next = r->min + nonneg_mod(n + (i64)v - r->min + d, n);
    }
  } else {
    return 0;
  }
  // At a limit, or when the host refuses the value, nothing is reported as saved.
  if (next == v || !cb.set_value(u, r, (int)next)) return 0;
  cyc_menu_saved(m);
  return 1;
}

// ------------------------------------------------- 5. status and commands

void cyc_menu_set_status(CycMenu* m, const char* text, u32 ticks) {
  snprintf(m->status_text, sizeof m->status_text, "%s", text ? text : "");
  m->status_ticks = ticks;
  m->status_tick_fraction = 0.0f;
  m->pending_row = nullptr;
}

// Shows the message first, then tells the host, passing the same duration.
void cyc_menu_saved(CycMenu* m) {
  if (!m) return;
  cyc_menu_set_status(m, "Saved", CYC_MENU_SAVED_TICKS);
  if (m->callbacks.on_saved) m->callbacks.on_saved(m->user_data, CYC_MENU_SAVED_TICKS);
}

// Editors and an open question are dropped even when the menu is already closed, but the host is
// told only on a real change from open to closed. The current section is kept, so the menu reopens
// there.
void cyc_menu_close(CycMenu* m) {
  if (!m) return;
  m->text_edit = 0;
  m->colour_editor = 0;
  m->edited_row = nullptr;
  // Takes the question off the screen together with the request it belongs to; other messages stay
  // until their time runs out.
  if (m->pending_row) {
    m->pending_row = nullptr;
    m->status_ticks = 0;
    m->status_text[0] = 0;
  }
  if (!m->open) return;
  m->open = 0;
  m->in_section = 0;
  m->path[0] = 0;
  m->depth = 0;
  if (m->callbacks.on_open_close) m->callbacks.on_open_close(m->user_data, 0);
}

// Opens on the section list, not inside a section.
void cyc_menu_open(CycMenu* m) {
  if (!m) return;
  m->open = 1;
  m->in_section = 0;
  m->current_row = 0;
  m->path[0] = 0;
  m->depth = 0;
  if (m->callbacks.on_open_close) m->callbacks.on_open_close(m->user_data, 1);
}

static void move_row(CycMenu* m, int d) {
  const u64 n = page_items(m);
  if (n == 0) return;
  // The item count can change between presses, so a cursor past the end starts again from 0.
  u64 at = m->current_row < n ? m->current_row : 0;
  // At most n steps, the last one coming back to the starting row; if nothing is available, the
  // cursor stays put.
  for (u64 tries = 0; tries < n; tries++) {
    at = d < 0 ? (at == 0 ? n - 1 : at - 1) : (at + 1 == n ? 0 : at + 1);
    if (cyc_menu_row_available(m, at)) {
      m->current_row = at;
      return;
    }
  }
}

// Returns true when the menu takes the command. While closed, it takes only a fresh toggle; while
// open, it takes every command, even ones that do nothing, so the caller can keep them from the
// game.
bool cyc_menu_command_on(CycMenu* m, int command, bool repeat) {
  if (!m) return false;
  if (!m->open) {
    if (command != CYC_MENU_CMD_TOGGLE || repeat) return false;
    cyc_menu_open(m);
    return true;
  }
  switch (command) {
    case CYC_MENU_CMD_TOGGLE:
      if (!repeat) cyc_menu_close(m);
      break;
    case CYC_MENU_CMD_BACK:
      if (repeat) break;
      // Back climbs one level per press: from a sub-page to its parent, from the top of a section
      // to the section list, and from there it closes the menu.
      if (!m->in_section) {
        cyc_menu_close(m);
      } else if (!m->path[0]) {
        m->in_section = 0;
        m->current_row = 0;
        m->depth = 0;
      } else {
        cyc_menu_back(m);
      }
      break;
    case CYC_MENU_CMD_UP:
    case CYC_MENU_CMD_DOWN: {
      const int d = command == CYC_MENU_CMD_UP ? -1 : 1;
      if (m->in_section) {
        move_row(m, d);
      } else if (m->section_count == 0) {
        m->current_section = 0;
      } else {
        const u64 n = m->section_count;
        const u64 s = m->current_section < n ? m->current_section : 0;
        m->current_section = d < 0 ? (s == 0 ? n - 1 : s - 1) : (s + 1 == n ? 0 : s + 1);
      }
      break;
    }
    case CYC_MENU_CMD_ACCEPT:
      if (m->in_section) {
        // Accept goes in with direction 1, so on an integer or choice row it steps forward just as
        // right does.
        cyc_menu_activate(m, 1, true, repeat);
      } else if (!repeat && m->current_section < m->section_count) {
        m->in_section = 1;
        m->path[0] = 0;
        m->depth = 0;
        cyc_menu_select_first(m);
      }
      break;
    case CYC_MENU_CMD_LEFT:
    case CYC_MENU_CMD_RIGHT:
      // Without confirm, these can change values but can't run actions, open editors or enter
      // sub-pages. On the section list they do nothing.
      if (m->in_section) cyc_menu_activate(m, command == CYC_MENU_CMD_LEFT ? -1 : 1, false, repeat);
      break;
    default:
      break;
  }
  return true;
}

bool cyc_menu_command(int command, bool repeat) { return cyc_menu_command_on(g_cyc_ui_menu, command, repeat); }
