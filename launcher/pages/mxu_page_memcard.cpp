// PlayStation memory cards: the blank image, the slot grid and cells, the
// pickers' completions.
#include "launcher/pages/mxu_page_memcard.h"

#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"
#include "platform/cyc_os.h"

// ---- blank card ------------------------------------------------------------------------

namespace {

// Builds blank PlayStation card images and draws the panel that shows and replaces the cards in up
// to two slots. The grid settles the layout and calls the cell drawing for its slots; a cell asks
// for the used blocks, then offers buttons whose picker callbacks store a path, for a new card
// after writing the image. Paths, probe results and flags live in the launcher state, while
// g_mxu_dash_save_fill carries the grid's layout choice to its cells and is reset afterwards.
constexpr size_t kFrame = 128, kBlock = 8192;

// XORs the first 127 bytes into the last, so it has to run after the other bytes of the frame are
// set. The header frame gives 0x4D ^ 0x43 = 0x0E.
void frame_checksum(u8* f) {
  u8 x = 0;
  for (size_t i = 0; i < kFrame - 1; i++) x ^= f[i];
  f[kFrame - 1] = x;
}

}  // namespace

// buf must hold kMxuMemcardSize bytes. Clearing the first block up front matters, because only a
// few bytes of a frame are written afterwards and frames 36 to 62 stay zero.
void mxu_memcard_format_blank(u8* buf) {
  memset(buf, 0, kBlock);
  buf[0] = 'M';
  buf[1] = 'C';
  frame_checksum(buf);
  for (int n = 1; n <= 15; n++) {  // directory: every block free
    u8* f = buf + n * kFrame;
    f[0] = 0xA0;
    f[8] = f[9] = 0xFF;
    frame_checksum(f);
  }
  for (int n = 16; n <= 35; n++) {  // broken-sector list: none
    u8* f = buf + n * kFrame;
    f[0] = f[1] = f[2] = f[3] = 0xFF;
    f[8] = f[9] = 0xFF;
    frame_checksum(f);
  }
  // Copies the finished header, checksum included, to the last of the block's 64 frames.
  memcpy(buf + 63 * kFrame, buf, kFrame);
  memset(buf + kBlock, 0xFF, kMxuMemcardSize - kBlock);
}

// ---- completions -----------------------------------------------------------------------

void mxu_cb_memcard_picked(MxuLauncherState* st, int slot, const char* path) {
  if (!path || slot < 0 || slot > 1) return;
  mxu_model_set_memcard_path(st, slot, path);
}

bool mxu_cb_memcard_created(MxuLauncherState* st, int slot, const char* path) {
  if (slot < 0 || slot > 1 || !path || !*path) return false;
  std::vector<u8> card(kMxuMemcardSize);
  mxu_memcard_format_blank(card.data());
  // The save dialog may have let the user pick an existing card: write
  // beside it and replace, so a failed write cannot destroy it.
  if (!cyc_file_write_atomic(path, card.data(), card.size())) {
    // Saved at once, since the formatting calls that follow may change errno.
    const int err = errno;
    snprintf(st->job_error, sizeof st->job_error, "Could not write the new memory card %s.", path);
    fprintf(stderr, "[launcher] could not write the new memory card %s: %s\n", path, strerror(err));
    return false;
  }
  // Reached only after a successful write, so a failure leaves the slot on its former card.
  mxu_model_set_memcard_path(st, slot, path);
  st->memcard_dirty[slot] = 1;
  return true;
}

// ---- used blocks ---------------------------------------------------------------------------

bool mxu_page_memcard_used_blocks(MxuLauncherState* st, int slot, u16* flags) {
  *flags = 0;
  // The flags were cleared first, so a caller that gets false still reads zero.
  if (slot < 0 || slot > 1) return false;
  if (st->memcard_probed[slot]) {
    *flags = st->memcard_flags[slot];
    return true;
  }
  // Reports zero used blocks as known for as long as no probe result is there.
  if (st->memcard_dirty[slot] || st->memcard_info_fn) return true;
  if (st->console && st->console->memcard_ready_fn && st->console->memcard_ready_fn(st, slot)) {
    *flags = st->memcard_flags[slot];
    return true;
  }
  // Nothing can read the card: its usage is unknown, not invented.
  return false;
}

// ---- cell and grid -----------------------------------------------------------------------------

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
ImU32 u32c(const MxuColor& c) { return mxu_ui_color(&c.r); }


const std::vector<std::string> kCardPatterns = {"*.mcd", "*.mcr", "*.mc"};

}  // namespace

void mxu_page_save_memcards(MxuLauncherState* st, const MxuTheme* t, int s) {
  const bool fill = g_mxu_dash_save_fill != 0;
  u16 used = 0;
  const bool known = mxu_page_memcard_used_blocks(st, s, &used);
  int count = 0;
  for (int b = 0; b < 15; b++) count += used >> b & 1;

  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  float p = 108;
  // Half the width is turned into a height by the inverse of the 0.902439 aspect below, and 110
  // pixels of height are kept free. A 300 by 400 area gives min(166.2, 290), so 166.2 high and 150
  // wide without a texture.
  if (fill) p = std::clamp(std::min(avail.x * 0.5f * 1.1081082f, avail.y - 110), 92.0f, 200.0f);
  const MxuTexture& tex = g_mxu_textures.memcard;
  const float pw = tex.id && tex.height > 0 ? p * (float)tex.width / (float)tex.height : 0.902439f * p;
  if (tex.id && tex.height > 0)
    ImGui::Image((ImTextureID)(intptr_t)tex.id, ImVec2(pw, p));
  else
    ImGui::Dummy(ImVec2(pw, p));
  // Has to be read here, while the picture is still ImGui's last item.
  const float picture_bottom = ImGui::GetItemRectMax().y;

  const float x = top.x + pw + 14;
  ImGui::SetCursorScreenPos(ImVec2(x, top.y));
  // Kept apart from box so that the alpha push and pop below agree even in the frame of a click.
  const bool enabled = st->settings.memcard_enabled[s] != 0;
  bool box = enabled;
  ImGui::PushID(s);
  if (ImGui::Checkbox(mxu_ui_tr("Enabled"), &box)) st->settings.memcard_enabled[s] = box ? 1 : 0;
  ImGui::SetCursorScreenPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10));
  char name[48];
  const char* file = mxu_page_file_name(st->settings.memcard_paths[s]);
  if (*file) {
    snprintf(name, sizeof name, "%.*s", (int)mxu_page_utf8_prefix(file, 39), file);
  } else {
    snprintf(name, sizeof name, "%s %d", mxu_ui_tr("Memory Card"), s + 1);
  }
  ImGui::TextColored(v4(enabled ? t->accent : t->muted), "%s", name);
  ImGui::SetCursorScreenPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetFontSize() + 6));
  if (known)
    ImGui::TextColored(v4(t->muted), "%d / 15", count);
  else
    ImGui::TextColored(v4(t->muted), "? / 15");

  // The strip and the buttons are dimmed for a card that is not inserted.
  if (!enabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
  ImGui::SetCursorScreenPos(ImVec2(top.x, picture_bottom + 14));
  // Fifteen squares and fourteen gaps of 4, 56 in all: 300 pixels give 16.3 a side, 326 or more
  // give 18, and 56 or less skip the strip.
  const float side = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
  if (side > 0) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    for (int b = 0; b < 15; b++) {
      const ImVec2 a(o.x + b * (side + 4), o.y), z(a.x + side, a.y + side);
      list->AddRectFilled(a, z, u32c(used >> b & 1 ? t->accent : t->frame_color), 3);
      list->AddRect(a, z, u32c(t->border_color), 3, 0, 1);
    }
    // Draw list shapes take no layout space, so the strip's area is reserved here.
    ImGui::Dummy(ImVec2(15 * side + 56, side));
  }
  // In fill mode the spacer takes what is left above the 32 pixel buttons, 88 of 120, and pushes
  // them to the bottom.
  ImGui::Dummy(ImVec2(0, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f));
  const float bw = (ImGui::GetContentRegionAvail().x - t->item_gap) / 2;
  // The callbacks copy the state pointer and the slot, so they do not depend on this call's
  // locals. Dimming changes only the alpha; the buttons still react.
  if (ImGui::Button(mxu_ui_tr("Browse"), ImVec2(bw, 32)))
    mxu_picker_open(st, "Select memory card image", kCardPatterns, "PS1 memory card (.mcd .mcr .mc)",
                    [st, s](const char* path) { mxu_cb_memcard_picked(st, s, path); });
  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("New"), ImVec2(bw, 32)))
    mxu_picker_new_memcard(st, kCardPatterns, [st, s](const char* path) { mxu_cb_memcard_created(st, s, path); });
  if (!enabled) ImGui::PopStyleVar();
  ImGui::PopID();
}

void mxu_page_save_memcard_grid(MxuLauncherState* st, const MxuTheme* t) {
  const int slots = st->console && (st->console->save_slots == 1 || st->console->save_slots == 2)
                        ? st->console->save_slots
                        : 2;
  const float g = t->item_gap;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float w = avail.x;
  float c = 300;
  if (std::clamp((int)((w + g) / (300 + g)), 1, slots) == 1 && w < 300) c = w;
  // With a gap of 10, 610 pixels fit two cells of 300 and 609 fit one.
  const int per_row = std::clamp((int)((w + g) / (c + g)), 1, slots);
  const bool fill = g_mxu_dash_save_fill && avail.y > 180;
  g_mxu_dash_save_fill = fill;
  for (int i = 0; i < slots; i++) {
    mxu_page_grid_place(i, per_row, g);
    char outer[16], inner[16];
    snprintf(outer, sizeof outer, "mcc%d", i);
    snprintf(inner, sizeof inner, "mcp%d", i);
    const float h = fill ? ImGui::GetContentRegionAvail().y : 0.0f;
    if (mxu_ui_begin_child(outer, ImVec2(c, h), fill ? MXU_CHILD_NONE : MXU_CHILD_AUTO_Y, 0)) {
      const int flags = MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | (fill ? 0 : MXU_CHILD_AUTO_Y);
      const ImGuiWindowFlags wf = fill ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : 0;
      if (mxu_ui_begin_child(inner, ImVec2(c, 0), flags, wf)) mxu_page_save_memcards(st, t, i);
      ImGui::EndChild();
      ImGui::PopStyleColor();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
  g_mxu_dash_save_fill = 0;
}
