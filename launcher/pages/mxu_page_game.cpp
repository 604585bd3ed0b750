// The dashboard's game and save panels.
//
// Sections: helpers; verdict text and cover sizing; game panel; cover
// picture; discs; save panel; battery-save files.
#include "launcher/pages/mxu_page_game.h"

#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_patch.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_verify.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_memcard.h"
#include "platform/cyc_os.h"

// True while the password row shows its input field. It is kept outside MxuLauncherState and
// outlives a frame, because the row is rebuilt from it on every draw.
bool g_mxu_password_editing = false;
// Working copy for the input field, filled when Edit is pressed. Typing changes this buffer alone;
// MxuLauncherState.password_text stays as it was until Save hands the buffer on, so Cancel has
// nothing to undo. With the terminator it holds at most 127 bytes of text.
char g_mxu_password_edit[128] = {};

// ---- helpers ---------------------------------------------------------------------------

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// Passes the address of the first channel, so MxuColor has to keep its channels next to each other
// in r, g, b, a order.
ImU32 u32c(const MxuColor& c) { return mxu_ui_color(&c.r); }

// The text goes through "%s", so a percent sign in a file name or message is printed and not read
// as a format.
void text_in(const MxuColor& c, const char* s) { ImGui::TextColored(v4(c), "%s", s); }

// Draws text wrapped to width pixels from the current cursor. A width of 0 or less wraps at the
// right edge of the window's content instead.
void wrapped_in(const MxuColor& c, const char* s, float width) {
  // ImGui takes the wrap position in window coordinates, not as a width, hence the added cursor
  // position. 0.0f is its value for wrapping at the content edge.
  ImGui::PushTextWrapPos(width > 0 ? ImGui::GetCursorPosX() + width : 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
  ImGui::TextUnformatted(s);
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
}

// Measures without drawing, which lets the cover be sized before the text below it has been laid
// out.
float wrapped_height(const char* s, float width) { return ImGui::CalcTextSize(s, nullptr, false, width).y; }

void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The word used for the game file in labels and verdicts. A null or empty noun gives "ROM", so
// callers can print the result directly.
const char* noun(const MxuLauncherState* st) { return st->media_noun && *st->media_noun ? st->media_noun : "ROM"; }

// A missing console counts as not a disc console, which selects the single verdict line instead of
// the disc checklist.
bool is_disc(const MxuLauncherState* st) { return st->console && st->console->is_disc == 1; }

// Either a text file or a save that holds the password is enough. The height estimate and the save
// panel both ask here, so the space reserved and the row drawn agree.
bool has_password_source(const MxuLauncherState* st) {
  return (st->password_text_path && *st->password_text_path) || (st->password_save_path && *st->password_save_path);
}

// The notice needs a named BIOS that is required, not built in and not yet found good.
// mxu_page_game_reserved_height and mxu_page_game_body share this test; changing it in one place
// alone would make the cover height wrong.
bool bios_block_shows(const MxuLauncherState* st) {
  return st->bios_name && *st->bios_name && st->needs_bios && !st->bios_builtin && !st->bios_ok;
}

// Brings a stale or negative disc_index into the list: with 3 discs, 7 becomes 2 and -1 becomes 0.
// With no discs it returns 0, so the result is not proof that an entry exists.
int clamped_disc(const MxuLauncherState* st) {
  if (st->disc_count <= 0) return 0;
  return std::clamp(st->disc_index, 0, st->disc_count - 1);
}

// The number shown to the player. A row's own number wins if it is above zero; otherwise the
// position counts from one, so index 1 without a number reads as 2.
int disc_number(const MxuLauncherState* st, int i) {
  const int n = st->discs ? st->discs[i].number : 0;
  return n > 0 ? n : i + 1;
}

// The picker patterns: the game's own, else the console's, else none.
void game_patterns(const MxuLauncherState* st, const char* const** list, int* count, const char** filter) {
  // Patterns, count and filter text are taken together from one source, so the filter text
  // describes the patterns it is shown with. An array with a zero count is treated as absent.
  if (st->game_patterns && st->game_pattern_count > 0) {
    *list = st->game_patterns;
    *count = st->game_pattern_count;
    *filter = st->game_filter_text;
  } else if (st->console && st->console->file_patterns && st->console->file_pattern_count > 0) {
    *list = st->console->file_patterns;
    *count = st->console->file_pattern_count;
    *filter = st->console->filter_text;
  } else {
    *list = nullptr;
    *count = 0;
    *filter = nullptr;
  }
}

void picker_title(const MxuLauncherState* st, char out[64]) {
  if (st->disc_count >= 2)
    snprintf(out, 64, "Select %s %d", noun(st), disc_number(st, clamped_disc(st)));
  else
    snprintf(out, 64, "Select %s%s", noun(st), st->sbi_pair_fn ? " / SBI" : "");
}

// The part after the last '/' or '\'.

}  // namespace

// ---- verdict text and cover sizing ---------------------------------------------------------

void mxu_page_game_verdict_text(const MxuLauncherState* st, char out[64]) {
  // The noun is part of the sentence, so a state with the noun "Disk" would read "Disk verified".
  // Text beyond 63 bytes is cut by snprintf.
  const char* n = noun(st);
  switch (st->verdict) {
    case MXU_VERDICT_VERIFIED: snprintf(out, 64, "%s verified", n); break;
    case MXU_VERDICT_NOT_VERIFIED: snprintf(out, 64, "%s not verified", n); break;
    case MXU_VERDICT_WRONG_DUMP: snprintf(out, 64, "Wrong %s", n); break;
    case MXU_VERDICT_NOT_RECOGNIZED: snprintf(out, 64, "%s not recognized", n); break;
    case MXU_VERDICT_ARCHIVE: snprintf(out, 64, "Archive, not a %s", n); break;
    case MXU_VERDICT_UNREADABLE: snprintf(out, 64, "%s unreadable", n); break;
    default:
      // Verdict values without a case of their own are split by whether a file was chosen, so an
      // unjudged file is not reported as "No ROM loaded".
      if (st->game_selected)
        snprintf(out, 64, "%s not recognized", n);
      else
        snprintf(out, 64, "No %s loaded", n);
  }
}

// Estimates the height of everything in the game panel except the cover, for content width w. The
// terms mirror the conditional blocks of mxu_page_game_body: a block added or resized there needs
// its term changed here, or the cover takes space the controls need.
float mxu_page_game_reserved_height(const MxuLauncherState* st, float w) {
  float r = is_disc(st) ? 318.0f : 198.0f;
  if (st->disc_count > 1) r += 62;
  if (st->has_save_path) r += 96;
  if (has_password_source(st)) r += 96;
  if (bios_block_shows(st)) r += 110;
  if (st->msu1_available) r += 198;
  if (g_mxu_picker_native_failed) r += 84;
  // Messages have no fixed length, so their wrapped height is measured rather than assumed.
  if (st->job_error[0]) r += wrapped_height(st->job_error, w) + ImGui::GetStyle().ItemSpacing.y;
  if (!is_disc(st) && st->verdict_text[0]) r += wrapped_height(st->verdict_text, w) + 40;
  return r;
}

// Gives the cover what the rest of the panel leaves, up to 368 pixels. With a window height of
// 600, padding of 10 and a two-disc game without further blocks, 600 - 20 - (318 + 62) leaves 200.
float mxu_page_game_cover_height(const MxuLauncherState* st, float window_height, float w) {
  const float h = std::min(368.0f, window_height - 2 * ImGui::GetStyle().WindowPadding.y -
                                       mxu_page_game_reserved_height(st, w));
  // Below 96 pixels the cover is dropped altogether. A window height of 480 in the same example
  // leaves 80, so 0 is returned and mxu_page_game_body skips both the picture and the gap after
  // it.
  return h >= 96 ? h : 0.0f;
}

// ---- game panel ------------------------------------------------------------------------------

void mxu_page_game_draw(MxuLauncherState* st, const MxuTheme* t) {
  (void)t;
  mxu_page_game_body(st, t);
}

namespace {

// Draws the centred mark and verdict for a game that is not on disc, then the longer explanation
// and its copy button if verdict_text is filled.
void verdict_line(MxuLauncherState* st, const MxuTheme* t, float w) {
  char text[64];
  mxu_page_game_verdict_text(st, text);
  // A verified verdict counts only together with a selected file, so a leftover verdict does not
  // give a positive mark.
  const bool ok = st->game_selected && st->verdict == MXU_VERDICT_VERIFIED;
  // Width of mark, spacing and text together: the mark is taken to be one font size wide, and 6 is
  // the spacing passed to SameLine below.
  const float content = std::ceil(ImGui::CalcTextSize(text).x) + ImGui::GetFontSize() + 6;
  // The lower bound of zero makes a line wider than the panel start at the left margin instead of
  // being pushed out of it.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (w - content) * 0.5f));
  mxu_page_game_verdict_mark(ok, t);
  ImGui::SameLine(0, 6);
  text_in(ok ? t->ok_color : t->warning, text);
  if (!st->verdict_text[0]) return;
  gap(4);
  wrapped_in(t->muted, st->verdict_text, w);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0));
  const bool copy = ImGui::SmallButton(mxu_ui_tr("Copy details"));
  ImGui::PopStyleVar();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr("Copy this file's checksums and the required ROM"));
  // The report is built on the click, not on every frame in which the button is visible.
  if (copy) {
    char report[2048];
    mxu_verify_report(st, report);
    ImGui::SetClipboardText(report);
  }
}

// Draws the main browse button and, once the native picker has failed, a second one that opens the
// built-in picker with the same patterns.
void browse_buttons(MxuLauncherState* st, const MxuTheme* t, float w) {
  const char* const* patterns;
  int count;
  const char* filter;
  game_patterns(st, &patterns, &count, &filter);
  char label[48];
  if (st->disc_count >= 2)
    snprintf(label, sizeof label, "%s %s %d", mxu_ui_tr("Browse For"), mxu_ui_tr(noun(st)),
             disc_number(st, clamped_disc(st)));
  else
    snprintf(label, sizeof label, "%s %s", mxu_ui_tr("Browse For"), mxu_ui_tr(noun(st)));
  if (st->sbi_pair_fn) {
    // Appends behind the text already in the label. snprintf leaves at most 47 bytes there, so at
    // least one byte remains for the terminator even if a long translation filled the buffer.
    const size_t n = strlen(label);
    snprintf(label + n, sizeof label - n, " / SBI");
  }
  if (ImGui::Button(label, ImVec2(w, 34))) {
    char title[64];
    picker_title(st, title);
    mxu_picker_pick_game_file_simple(st, title, patterns, count, filter, false);
  }
  if (!g_mxu_picker_native_failed) return;
  text_in(t->muted, "The desktop file picker could not run.");
  char builtin[64];
  snprintf(builtin, sizeof builtin, "%s %s (built-in)", mxu_ui_tr("Browse For"), mxu_ui_tr(noun(st)));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 2));
  const bool open = ImGui::Button(builtin, ImVec2(w, 28));
  ImGui::PopStyleVar();
  if (open) {
    char title[64];
    snprintf(title, sizeof title, "Select %s", noun(st));
    MxuPickerRequest req = mxu_picker_pick_game_file(st, title, patterns, count, filter, false);
    // The completion runs after this function has returned, so it captures the state pointer by
    // value. The state has to outlive the open picker; the local title and label buffers are not
    // captured.
    req.completion = [st](const char* path) { mxu_cb_game_file_picked(st, path); };
    mxu_picker_open_builtin(st, std::move(req));
  }
}

// Draws the bordered offer with its two answers. The block stays on the page as long as
// msu1_available is set, since mxu_page_game_body tests that flag on every frame.
void msu1_block(MxuLauncherState* st, const MxuTheme* t, float w) {
  gap(10);
  ImGui::PushStyleColor(ImGuiCol_Border, v4(t->warning));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, v4(t->card_color));
  if (mxu_ui_begin_child("msu1_patch_block", ImVec2(w, 0), MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y | MXU_CHILD_BACKGROUND,
                         ImGuiWindowFlags_NoScrollWithMouse)) {
    text_in(t->warning, "MSU-1 patch available");
    const char* note = st->msu1_note && *st->msu1_note
                           ? st->msu1_note
                           : "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                             "never modified)?";
    wrapped_in(t->muted, note, ImGui::GetContentRegionAvail().x);
    gap(8);
    if (ImGui::Button(mxu_ui_tr("Patch ROM"), ImVec2(-FLT_MIN, 32))) mxu_patch_apply_ips_msu1(st);
    gap(t->tight_gap);
    if (ImGui::Button(mxu_ui_tr("Skip (Play Unpatched)"), ImVec2(-FLT_MIN, 32)) && st->msu1_available) {
      // Skipping clears the offer and also sets msu1_applied, so that flag being 1 does not by
      // itself mean a patched file was made.
      st->msu1_available = 0;
      st->msu1_applied = 1;
    }
  }
  ImGui::EndChild();
  // Three pops for two pushes here: the third colour is the one mxu_ui_begin_child leaves on the
  // stack. The other panels in this file pop that one as well.
  ImGui::PopStyleColor(3);
}

}  // namespace

void mxu_page_game_body(MxuLauncherState* st, const MxuTheme* t) {
  // With g_mxu_dash_game_fill set, the panel takes the remaining height; otherwise it grows with
  // its content.
  const int flags = MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | (g_mxu_dash_game_fill ? 0 : MXU_CHILD_AUTO_Y);
  if (mxu_ui_begin_child("game", ImVec2(0, 0), flags, 0)) {
    const float w = ImGui::GetContentRegionAvail().x;
    // Uses the height of the window, not of the panel: a panel that sizes itself to its content
    // depends on the cover and could not also determine it.
    const float cover = mxu_page_game_cover_height(st, g_mxu_dash_window_height, w);
    if (cover > 0) {
      mxu_page_game_cover_image(cover, w);
      gap(10);
    }
    if (is_disc(st))
      mxu_page_game_disc_verdict_table(st, t, w);
    else
      verdict_line(st, t, w);

    gap(10);
    if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
      ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
      ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
      // Disc games get their region from the checklist drawn above, so the row here is left to the
      // others.
      if (!is_disc(st) && st->region && *st->region) mxu_ui_table_row("Region", st->region, t, false, false);
      mxu_ui_table_row("File", st->file_name, t, false, false);
      ImGui::EndTable();
    }
    gap(12);
    browse_buttons(st, t, w);

    if (bios_block_shows(st)) {
      gap(10);
      char line[320];
      snprintf(line, sizeof line, "%s %s", st->bios_name, mxu_ui_tr("required"));
      wrapped_in(t->warning, line, w);
      if (st->bios_status[0]) wrapped_in(t->muted, st->bios_status, w);
      wrapped_in(t->muted, mxu_ui_tr("Select it in Settings > System."), w);
    }
    // Errors from save, import and clear actions appear here. The save panel is drawn further
    // down, so a message set by its buttons is first seen on the next frame.
    if (st->job_error[0]) wrapped_in(t->warning, st->job_error, 0);
    if (st->msu1_available) msu1_block(st, t, w);
    if (st->has_save_path || has_password_source(st)) {
      gap(8);
      ImGui::PushStyleColor(ImGuiCol_Separator, v4(t->border_color));
      ImGui::Separator();
      ImGui::PopStyleColor();
      gap(6);
      mxu_page_save_panel(st, t);
    }
  }
  // EndChild is called whether or not the child was visible, as ImGui requires, and the pop
  // removes the colour pushed by mxu_ui_begin_child. Both therefore stand outside the if.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// ---- cover picture ---------------------------------------------------------------------------

void mxu_page_game_cover_image(float h, float w) {
  const MxuTheme& t = g_mxu_theme;
  const MxuTexture& tex = g_mxu_textures.logo;
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (tex.id && tex.width > 0 && tex.height > 0) {
    float pw = h * (float)tex.width / (float)tex.height;
    // The width limit wins over the height. A 1600 by 900 texture at h 300 would be 533 wide; with
    // w 400 it becomes 400 by 225.
    if (pw > w) {
      pw = w;
      h = w * (float)tex.height / (float)tex.width;
    }
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (w - pw) * 0.5f);
    const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + pw, a.y + h);
    list->AddImageRounded((ImTextureID)(intptr_t)tex.id, a, b, ImVec2(0, 0), ImVec2(1, 1),
                          ImGui::GetColorU32(ImVec4(1, 1, 1, 1)), 4);
    list->AddRect(a, b, u32c(t.border_color), 4, 0, 1);
    // Draw list calls do not move the layout cursor, so this item reserves the area. Without it
    // the verdict would be drawn over the picture.
    ImGui::Dummy(ImVec2(pw, h));
    return;
  }
  // The placeholder is an upright card: h 300 gives a width of 216, or w if that is smaller. The
  // shapes inside are fractions of this size and scale with it.
  const float pw = std::min(w, 0.72f * h);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (w - pw) * 0.5f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  list->AddRectFilled(p, ImVec2(p.x + pw, p.y + h), u32c(t.card_color), 6);
  list->AddRect(p, ImVec2(p.x + pw, p.y + h), u32c(t.border_color), 6, 0, 1);
  // The label area, its three stripes and its window.
  const float a = 0.52f * pw, b = 1.04f * a;
  const ImVec2 l(p.x + (pw - a) * 0.5f, p.y + (h - b) * 0.5f);
  list->AddRectFilled(l, ImVec2(l.x + a, l.y + b), u32c(t.button), 0.1f * a);
  for (float x : {0.2f, 0.44f, 0.68f})
    list->AddRectFilled(ImVec2(l.x + x * a, l.y - 0.05f * b), ImVec2(l.x + (x + 0.12f) * a, l.y + 0.1f * b),
                        u32c(t.accent), 0.03f * a);
  list->AddRectFilled(ImVec2(l.x + 0.16f * a, l.y + 0.3f * b), ImVec2(l.x + a - 0.16f * a, l.y + b - 0.16f * b),
                      u32c(t.panel), 0.04f * a);
  ImGui::Dummy(ImVec2(pw, h));
}

// ---- discs ---------------------------------------------------------------------------------------

namespace {

// Returns the row's own label or builds "Disc N" in the state. Since the text is stored per disc,
// the pointer stays valid after the return and the combo preview is not overwritten when other
// entries are named.
const char* disc_label(MxuLauncherState* st, int i) {
  const MxuDiscRow& row = st->discs[i];
  if (row.label && *row.label) return row.label;
  snprintf(st->disc_labels[i], sizeof st->disc_labels[i], "Disc %d", disc_number(st, i));
  return st->disc_labels[i];
}

}  // namespace

// Draws the disc chooser over width x and starts checking the newly chosen disc. A single disc
// leaves nothing to choose, so nothing is drawn.
void mxu_page_game_disc_selection(MxuLauncherState* st, const MxuTheme* t, float x) {
  if (!st || st->disc_count < 2 || !st->discs) return;
  const int n = std::min(st->disc_count, 8);
  text_in(t->muted, mxu_ui_tr("Disc Selection"));
  gap(4);
  const int cur = clamped_disc(st);
  ImGui::SetNextItemWidth(x);
  if (ImGui::BeginCombo("##disc_selection", disc_label(st, cur))) {
    for (int i = 0; i < n; i++) {
      // The index serves as the ImGui ID, so two discs with the same label remain separate
      // entries.
      ImGui::PushID(i);
      const bool selected = i == cur;
      // Choosing the current disc again does nothing, which avoids a needless new check of the
      // same file.
      if (ImGui::Selectable(disc_label(st, i), selected) && i != cur) {
        st->disc_index = i;
        // A path already stored for this disc comes before the default path of its row. disc_index
        // has been changed by now, so mxu_verify_select_file runs with the new disc current.
        const char* path = st->disc_paths[i][0]            ? st->disc_paths[i]
                           : st->discs[i].default_path ? st->discs[i].default_path
                                                           : "";
        mxu_verify_select_file(st, path);
      }
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  gap(10);
}

// Draws the disc verdict, the disc chooser and the checklist in that order. Without a selected
// file the checklist keeps its rows but shows dashes, so values left from an earlier disc are not
// displayed.
void mxu_page_game_disc_verdict_table(MxuLauncherState* st, const MxuTheme* t, float x) {
  static const ImVec4 kRed(0.945f, 0.322f, 0.322f, 1.0f);
  const bool file = st->game_selected != 0;
  const char* text;
  ImVec4 colour;
  // Index into g_mxu_textures.verdict, so the order of the icons there must match. An unrecognised
  // disc uses the same icon as no disc and differs in text and colour.
  int icon;  // ok, warn, bad, none
  if (!file) {
    text = "No disc selected", colour = v4(t->muted), icon = 3;
  } else if (st->disc_status == 1) {
    text = "Disc verified", colour = v4(t->ok_color), icon = 0;
  } else if (st->disc_status == 2) {
    text = "Disc verified (warnings)", colour = v4(t->warning), icon = 1;
  } else if (st->disc_status == 3) {
    text = "Disc verification failed", colour = kRed, icon = 2;
  } else {
    text = "Disc not recognized", colour = v4(t->warning), icon = 3;
  }
  text = mxu_ui_tr(text);
  const MxuTexture& tex = g_mxu_textures.verdict[icon];
  const float ih = 1.35f * ImGui::GetFontSize();
  // Keeps the icon's proportions at a height of 1.35 font sizes. Without a texture a square is
  // assumed, so the line can still be centred.
  const float iw = tex.id && tex.height > 0 ? ih * (float)tex.width / (float)tex.height : ih;
  const float content = iw + 6 + ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (x - content) * 0.5f));
  if (tex.id) {
    ImGui::Image((ImTextureID)(intptr_t)tex.id, ImVec2(iw, ih));
  } else if (file) {
    // Without an icon texture the drawn mark takes its place. It knows just good or not, so a disc
    // verified with warnings gets the same mark as a failed one.
    mxu_page_game_verdict_mark(st->disc_status == 1, t);
  } else {
    ImGui::Dummy(ImVec2(iw, ih));
  }
  ImGui::SameLine(0, 6);
  ImGui::TextColored(colour, "%s", text);

  gap(8);
  mxu_page_game_disc_selection(st, t, x);

  const char* dash = "\xE2\x80\x94";  // —
  // The key column is at least 96 pixels wide and grows if the translated "ISO header" needs more,
  // with 18 pixels to spare.
  const float k = std::max(96.0f, ImGui::CalcTextSize(mxu_ui_tr("ISO header")).x + 18);
  if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, k);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
    mxu_ui_table_row("Serial", file && st->disc_serial[0] ? st->disc_serial : dash, t, file, st->disc_serial[0] != 0);
    mxu_ui_table_row("Region", file && st->disc_region[0] ? st->disc_region : dash, t, file, st->disc_region[0] != 0);
    mxu_ui_table_row("ISO header", file ? (st->disc_known ? "OK" : "Mismatch") : dash, t, file, st->disc_known != 0);
    const char* sbi = st->disc_sbi_state == 2 ? "OK" : st->disc_sbi_state == 1 ? "Missing" : "N/A";
    // The state not being 0 is passed as well as the result, which separates "N/A" from a file
    // that is missing.
    mxu_ui_table_row("SBI File", file ? sbi : dash, t, file && st->disc_sbi_state != 0, st->disc_sbi_state == 2);
    // The row needs netplay and either a track count or a note. With a note but no count it shows
    // a dash instead of a misleading 0.
    if (st->netplay_enabled && file && (st->disc_tracks > 0 || st->disc_track_note[0])) {
      char n[16];
      snprintf(n, sizeof n, "%d", st->disc_tracks);
      mxu_ui_table_row("Tracks", st->disc_tracks > 0 ? n : dash, t, true, st->disc_tracks_ok != 0);
    }
    ImGui::EndTable();
  }
  if (st->netplay_enabled && file && st->disc_track_note[0] && !st->disc_tracks_ok) {
    gap(4);
    wrapped_in(t->warning, st->disc_track_note, x);
  }
}

// ---- save panel ----------------------------------------------------------------------------------

int mxu_page_save_visible(const MxuLauncherState* st) {
  // Save kind 2 is shown even without a save path, kind 1 needs one, and any other kind or a
  // missing console hides the panel.
  if (!st->console) return 0;
  if (st->console->save_kind == 2) return 1;
  if (st->console->save_kind == 1) return st->has_save_path ? 1 : 0;
  return 0;
}

void mxu_page_save_draw(MxuLauncherState* st, const MxuTheme* t) {
  if (st->console && st->console->save_kind == 2) {
    // The card grid replaces the whole panel, so this returns before the child window and its
    // header are begun.
    mxu_page_save_memcard_grid(st, t);
    return;
  }
  if (mxu_ui_begin_child("save", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | MXU_CHILD_AUTO_Y, 0)) {
    mxu_ui_section_header(mxu_ui_tr("SAVES"));
    mxu_page_save_panel(st, t);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

namespace {

// Draws the password as text with an Edit button, or as an input field with Save and Cancel,
// depending on g_mxu_password_editing.
void password_row(MxuLauncherState* st, const MxuTheme* t) {
  const char* label = st->password_label && *st->password_label  ? st->password_label
                      : st->password_name && *st->password_name ? st->password_name
                                                                 : "Password";
  ImGui::AlignTextToFramePadding();
  text_in(t->muted, label);
  ImGui::SameLine(0, t->window_padding);
  const float right = ImGui::GetWindowContentRegionMax().x;
  if (!g_mxu_password_editing) {
    if (st->password_text[0])
      ImGui::TextUnformatted(st->password_text);
    else
      text_in(t->muted, "(Not set)");
    ImGui::SameLine(right - 84);
    if (ImGui::Button(mxu_ui_tr("Edit"), ImVec2(84, 30))) {
      // The buffer is refilled on every press of Edit, so text from a cancelled edit does not come
      // back.
      mxu_model_copy_text(g_mxu_password_edit, sizeof g_mxu_password_edit, st->password_text);
      g_mxu_password_editing = true;
    }
    return;
  }
  // Leaves room for two buttons of 84 pixels and the two gaps before them, but keeps the field at
  // least 80 wide in a narrow panel.
  ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 168 - 2 * t->item_gap));
  ImGui::InputText("##pwedit", g_mxu_password_edit, sizeof g_mxu_password_edit);
  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("Save"), ImVec2(84, 30))) {
    mxu_patch_password_save(st, g_mxu_password_edit);
    g_mxu_password_editing = false;
  }
  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(84, 30))) g_mxu_password_editing = false;
}

// name cut from the right behind "…" to fit width, whole characters only.
void ellipsize_right(const char* name, float width, char out[160]) {
  // Limits the name to 127 bytes at a character boundary. With the three bytes of the ellipsis and
  // the terminator, later results also fit in the 160 bytes of out.
  snprintf(out, 160, "%.*s", (int)mxu_page_utf8_prefix(name, 127), name);
  if (width <= 0 || ImGui::CalcTextSize(out).x <= width) return;
  const std::string whole = out;
  // Tries ever shorter prefixes until one fits with the ellipsis: "save.srm" is tried as
  // "save.sr…", then "save.s…". Positions inside a multi-byte character are skipped, as cutting
  // there would leave invalid UTF-8.
  for (size_t k = whole.size(); k-- > 0;) {
    if (mxu_page_utf8_prefix(whole.c_str(), k) != k) continue;
    snprintf(out, 160, "%.*s\xE2\x80\xA6", (int)k, whole.c_str());
    if (ImGui::CalcTextSize(out).x <= width) return;
  }
  snprintf(out, 160, "\xE2\x80\xA6");
}

void battery_row(MxuLauncherState* st, const MxuTheme* t) {
  // Checked on every draw, so the row follows an import, a clear or a change made outside the
  // launcher. An empty file has size 0 and still counts as a save.
  const bool have = mxu_page_save_size(st) >= 0;
  const float row_x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  text_in(t->muted, mxu_ui_tr("Save"));
  ImGui::SameLine(row_x + 76);
  const float right = ImGui::GetWindowContentRegionMax().x;
  if (!have) {
    text_in(t->muted, "no save yet");
  } else {
    char name[160];
    const float room = ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - row_x - 168 - t->item_gap -
                       t->panel_gap;
    ellipsize_right(mxu_page_file_name(st->save_path), room, name);
    ImGui::TextUnformatted(name);
  }
  ImGui::SameLine(right - 168 - t->item_gap);
  if (ImGui::Button("Import", ImVec2(84, 30)))
    mxu_picker_open(st, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)",
                    [st](const char* path) { mxu_cb_save_file_replaced(st, path); });
  ImGui::SameLine(0, t->item_gap);
  ImGui::BeginDisabled(!have);
  // The result can be ignored because mxu_page_save_clear puts its failures into job_error, which
  // the game panel displays.
  if (ImGui::Button(mxu_ui_tr("Clear"), ImVec2(84, 30))) mxu_page_save_clear(st);
  ImGui::EndDisabled();
}

}  // namespace

void mxu_page_save_panel(MxuLauncherState* st, const MxuTheme* t) {
  if (has_password_source(st)) {
    password_row(st, t);
    if (st->has_save_path) gap(4);
  }
  if (st->has_save_path) battery_row(st, t);
}

// ---- battery-save files ----------------------------------------------------------------------------

long long mxu_page_save_size(const MxuLauncherState* st) {
  // Returns -1 when there is no path or no regular file that can be opened, which keeps that case
  // apart from an empty save of size 0.
  if (!st->save_path || !*st->save_path) return -1;
  // A FIFO or a folder has no size to show (and opening the first would wait).
  uint64_t size = 0;
  FILE* f = cyc_os_open_regular(st->save_path, &size);
  if (!f) return -1;
  fclose(f);
  return (long long)size;
}

namespace {

// snprintf returns the length it needed, so a result of 600 or more means the name was cut. A path
// of 595 bytes just fits with ".bak"; at 596 this returns false and the caller stops instead of
// writing to a shortened name.
bool backup_name(const char* save, char out[600]) { return snprintf(out, 600, "%s.bak", save) < 600; }

}  // namespace

// Deletes the battery save after copying it to the backup name. Returns true once the file is
// gone; with no readable save it returns false without a message, as nothing was attempted.
bool mxu_page_save_clear(MxuLauncherState* st) {
  if (!st->save_path || !*st->save_path || !mxu_model_file_readable(st->save_path)) return false;
  char bak[600];
  // The copy must succeed before the delete below, since it is what the player can go back to. Any
  // failure leaves the save in place.
  if (!backup_name(st->save_path, bak) || !mxu_model_copy_file(st->save_path, bak)) {
    mxu_model_copy_text(st->job_error, sizeof st->job_error, "Could not back up the save; it was not cleared.");
    return false;
  }
  if (remove(st->save_path) != 0) {
    snprintf(st->job_error, sizeof st->job_error, "Could not delete %s: %s", mxu_page_file_name(st->save_path),
             strerror(errno));
    return false;
  }
  return true;
}

// Picker callback that copies the chosen file over the battery save. An empty choice or a state
// without a save path is ignored.
void mxu_cb_save_file_replaced(MxuLauncherState* st, const char* path) {
  if (!path || !*path || !st->save_path || !*st->save_path) return;
  // A first import has no earlier save to keep, so it goes ahead without a backup. If there is
  // one, failing to copy it stops the import before the save is touched.
  if (mxu_model_file_readable(st->save_path)) {
    char bak[600];
    if (!backup_name(st->save_path, bak) || !mxu_model_copy_file(st->save_path, bak)) {
      snprintf(st->job_error, sizeof st->job_error, "Could not back up the save; %s was not imported.",
               mxu_page_file_name(path));
      return;
    }
  }
  // The path of the save stays the same and just its contents are replaced, so nothing in the
  // state needs updating. If this copy fails, the earlier save is still available under the backup
  // name.
  if (!mxu_model_copy_file(path, st->save_path))
    snprintf(st->job_error, sizeof st->job_error, "Could not import %s.", mxu_page_file_name(path));
}
