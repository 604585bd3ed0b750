// The setup wizard, its progress window and the disc locator.
//
// Sections: small drawing helpers; decisions (family, modes, reasons, the
// two-line cut); completions; the build-tools page; the content page; the
// wizard frame; the progress window; the disc set.
#include "launcher/mxu_setup.h"

#include <SDL.h>
#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/mxu_job.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_game.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_verify.h"

// The product owner fills these; an empty address draws its label as plain text.
const char* const kMxuToolchainRepoUrl = "";
const char* const kMxuToolchainRepoLabel = "cmake-clang-v1 toolchain";
const char* const kMxuToolchainReleasesUrl = "";
const char* const kMxuToolchainReleasesLabel = "cmake-clang-v1 releases";
const char* const kMxuDiscDumperUrl = "";

namespace {

// Theme colours are plain r, g, b, a floats. This is the one place that turns them into ImGui's
// vector type for the drawing helpers.
ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Dummy is a real layout item, so ImGui adds its normal item spacing around it: the visible
// distance is h plus that spacing, not h alone.
void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The text goes through "%s" because it may be a path or a job message. A percent sign in it must
// be shown, not read as a format.
void colored(const MxuColor& c, const char* text) { ImGui::TextColored(col(c), "%s", text); }

// TextWrapped takes no colour argument, so the colour is pushed for this one call. The pop must
// stay paired with the push, or every later text in the frame inherits the colour.
void wrapped(const MxuColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// Tooltip of the last item, also while it is disabled.
void hover_tip(const char* text) {
  // A null or empty text shows nothing, so callers can pass a reason that may be absent, as the
  // BIOS button does. It tests whatever item was submitted last, so it has to follow its widget
  // directly, before any other item.
  if (text && text[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

const char* game_title(const MxuLauncherState* st) { return st->title && st->title[0] ? st->title : "this game"; }
const char* noun(const MxuLauncherState* st) { return st->media_noun && st->media_noun[0] ? st->media_noun : "ROM"; }
// Picks the text supplied in the state when it has one, else the built-in wording. Null and empty
// count the same.
const char* or_text(const char* own, const char* builtin) { return own && own[0] ? own : builtin; }

// Either callback is enough, with or without progress reporting. The confirm and generate modes
// both depend on this answer.
bool has_disc_prepare(const MxuLauncherState* st) { return st->disc_prepare_fn || st->disc_prepare_progress_fn; }
bool has_bios_prepare(const MxuLauncherState* st) { return st->setup_enabled && st->bios_prepare_fn; }
bool has_rebuild(const MxuLauncherState* st) { return st->rebuild_fn != nullptr; }
bool disc_console(const MxuLauncherState* st) { return st->console && st->console->is_disc; }
// Judges from the cached state and does not touch the disk. A size text of "--" counts as
// unreadable, so whoever changes the selected game must refresh that text too.
bool readable(const MxuLauncherState* st) {
  return st->game_selected && st->game_path[0] && strcmp(st->file_size_text, "--") != 0;
}

// 1.86 has no link widget: the label in the theme's link colour, the
// address as its tooltip, opened on a click.
void link(const char* label, const char* url, const MxuTheme* t) {
  if (!url || !url[0]) {
    ImGui::TextUnformatted(label);
    return;
  }
  // The hover and click tests below refer to this text item, so nothing may be drawn between them.
  // The click counts only while the mouse is over the label, since the label itself is not a
  // button.
  colored(t->colors[10], label);
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip("%s", url);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) SDL_OpenURL(url);
  }
}

// Status word, then on the same line the path (the empty text when none is
// chosen) shortened from the left; muted when none is chosen, unless asked
// to keep the text colour.
void file_row(const MxuTheme* t, bool ok, const char* path, const char* empty, float width, bool chosen,
              bool mute_empty = true) {
  // The status word and the path are judged separately: ok decides the first, chosen the second. A
  // PlayStation BIOS row can therefore read "OK" next to "OpenBIOS" with no path set, and a chosen
  // but rejected file reads "Needed" next to its path.
  colored(ok ? t->ok_color : t->warning, ok ? "OK" : "Needed");
  ImGui::SameLine();
  char cut[220];
  mxu_ui_ellipsize_left(chosen ? path : empty, width, cut, sizeof cut);
  colored(chosen || !mute_empty ? t->text_color : t->muted, cut);
}

bool wide_button(const char* label, ImVec2 size) {
  // Button reads the padding while it is being submitted, so the larger value is needed around
  // that call only. The result is held until the pop so that the style stack is balanced on both
  // outcomes.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  const bool pressed = ImGui::Button(label, size);
  ImGui::PopStyleVar();
  return pressed;
}

// Adapts ImGui's text measuring to the callback mxu_setup_cut_lines expects, which keeps that
// function free of ImGui. Only the height is returned. The false argument keeps text after "##" in
// the measurement, because TextWrapped draws it as well.
float imgui_measure(const char* text, const char* end, float wrap, void*) {
  return ImGui::CalcTextSize(text, end, false, wrap).y;
}

bool starts_with(const char* s, const char* p) { return strncmp(s, p, strlen(p)) == 0; }

}  // namespace

// ---- Decisions ----------------------------------------------------------------------------------

int32_t mxu_setup_console_label(const char* name) {
  // Null is answered here because strcasestr must not receive it. Zero means no known family, and
  // the pages then use their generic texts.
  if (!name) return 0;
  struct Family {
    int32_t family;
    const char* words[2];
  };
  // Rows are tried in order and the first word found anywhere in the name wins, ignoring case.
  // "Sony PlayStation" gives 1, "snes" gives 3, and "Game Boy Color" gives 0 because neither "GAME
  // BOY ADVANCE" nor "GBA" occurs in it. A row holds two words, so the third PlayStation spelling
  // has its own row with a null second word, which the loop skips.
  static const Family kFamilies[] = {
      {1, {"PLAYSTATION", "PSX"}}, {1, {"PS1", nullptr}}, {2, {"GAME BOY ADVANCE", "GBA"}}, {3, {"SUPER NINTENDO", "SNES"}}};
  for (const Family& f : kFamilies)
    for (const char* w : f.words)
      if (w && strcasestr(name, w)) return f.family;
  return 0;
}

// An update is offered only over an installation that already works. Without a ready toolchain the
// page shows its install wording, even if the update flag is set.
bool mxu_setup_update_mode(const MxuLauncherState* st) {
  return st->toolchain_ready && st->toolchain_update && !st->toolchain_skipped;
}

MxuSetupMode mxu_setup_content_mode(const MxuLauncherState* st) {
  // confirm and generate exclude each other: with a disc-prepare callback, setup_after_job picks
  // generate when set and confirm when clear. Without a callback both are false, and the page is a
  // plain file selection. bios_rebuild is independent of the two and needs a chosen BIOS path, so
  // OpenBIOS, which is an empty path, never triggers it.
  MxuSetupMode m;
  m.bios_rebuild = st->needs_bios && st->settings.bios_path[0] && st->bios_needs_build;
  m.confirm = !st->setup_after_job && has_disc_prepare(st);
  m.generate = !m.confirm && has_disc_prepare(st);
  return m;
}

bool mxu_setup_confirm_reason(const MxuLauncherState* st, char* out, size_t size) {
  // Cleared first so that a true result leaves no stale reason. If the gate refuses and none of
  // the cases below applies, the text stays empty and the disabled button has no tooltip.
  out[0] = 0;
  // An unreadable file never confirms, whatever the gate says.
  if (mxu_model_can_prepare_disc(st) && readable(st)) return true;
  const char* fixed = nullptr;
  // The first matching case is the one reported, so the order goes from the most basic need to the
  // most specific. With no file chosen and a job running, the user is told to select a file. A
  // BIOS that needs a build is named before the general BIOS check, since it has its own remedy.
  if (!readable(st))
    snprintf(out, size, "Select a %s first", noun(st));
  else if (st->job_running)
    fixed = "Wait for the current job to finish";
  else if (st->needs_bios && st->bios_needs_build)
    fixed = has_bios_prepare(st) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                 : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
  else if (st->needs_bios && !st->bios_ok)
    fixed = "BIOS check required";
  else if (st->netplay_enabled && disc_console(st) && !st->disc_tracks_ok)
    fixed = "Disc mount / track layout not accepted";
  if (fixed) mxu_model_copy_text(out, size, fixed);
  return false;
}

char* mxu_setup_cut_lines(const char* text, float wrap, float height, MxuTextMeasure measure, void* user, char* out,
                          size_t size) {
  static const char kEllipsis[] = "\xE2\x80\xA6";
  // The full text is tried first, already limited to the buffer. Text that fits in the height
  // returns unchanged, without an ellipsis.
  mxu_model_copy_text(out, size, text);
  size_t len = strlen(out);
  if (measure(out, out + len, wrap, user) <= height || size < sizeof kEllipsis) return out;
  // The search needs its own copy because each trial overwrites out with a prefix and the
  // ellipsis. Reading the prefix back from out would pick up bytes of an earlier trial.
  std::vector<char> source(out, out + len);
  // The prefix ends before a continuation byte only, so it never splits a character.
  auto boundary = [&](size_t n) {
    while (n > 0 && n < len && ((unsigned char)source[n] & 0xC0) == 0x80) n--;
    // Steps back to the first byte of a UTF-8 character. For the bytes C3 A9, a cut at 1 would
    // land on the continuation byte A9, so it moves to 0. A cut at len is returned as it is,
    // because there is no byte there to look at.
    return n;
  };
  auto fits = [&](size_t n) {
    // sizeof kEllipsis is 4, three bytes for the character and one for the terminator. In a buffer
    // of 260 bytes the longest prefix is therefore 256.
    if (n + sizeof kEllipsis > size) return false;
    memcpy(out, source.data(), n);
    memcpy(out + n, kEllipsis, sizeof kEllipsis);
    return measure(out, out + n + sizeof kEllipsis - 1, wrap, user) <= height;
  };
  // lo is taken to fit and hi not to; the gap halves until they are neighbours. With 10
  // single-byte characters of which 6 fit, the trials are 5 (fits), 7 (too tall) and 6 (fits),
  // which leaves lo at 6 and hi at 7. This relies on the height never shrinking as the prefix
  // grows.
  size_t lo = 0, hi = len;  // the answer is the largest n in [lo, hi) whose cut fits
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(boundary(mid)))
      lo = mid;
    else
      hi = mid;
  }
  // The last trial may have been one that was too tall, so the winning cut is written again. If no
  // character fits, lo is still 0 and the result is the ellipsis alone. The size check at the
  // start guarantees room for that.
  fits(boundary(lo));
  return out;
}

// ---- Completions --------------------------------------------------------------------------------

void mxu_cb_disc_prepare_picked(MxuLauncherState* st, const char* path) {
  // A null path starts no job and leaves the state as it was.
  if (!path) return;
  mxu_job_start_disc_prepare(st, path);
}

// Stores the zip for the toolchain page, where it is what enables the Next button when automatic
// download is off. The old error is cleared because it belonged to the previous choice, while a
// null path keeps both the earlier zip and the error.
void mxu_cb_setup_path_picked(MxuLauncherState* st, const char* path) {
  if (!path) return;
  mxu_model_copy_text(st->toolchain_zip, sizeof st->toolchain_zip, path);
  st->job_error[0] = 0;
}

namespace {

// Job text and error under a page, then the gap before its buttons.
void job_lines(const MxuLauncherState* st, const MxuTheme* t) {
  if (st->job_text[0]) {
    gap(8);
    wrapped(t->ok_color, st->job_text);
  }
  if (st->job_error[0]) {
    gap(6);
    wrapped(t->warning, st->job_error);
  }
  // Added even when there is no text above it, so the buttons keep their distance from the page.
  gap(14);
}

// ---- Build-tools page ---------------------------------------------------------------------------

void toolchain_page(MxuLauncherState* st, const MxuTheme* t) {
  // Read once so that the headings, the labels and the Skip button agree for the whole frame.
  // Pressing Skip changes the flags behind it, and that shows from the next frame on.
  const bool update = mxu_setup_update_mode(st);
  char text[512];
  colored(t->accent, update ? "Toolchain update" : "Build tools");
  snprintf(text, sizeof text,
           update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
                    "for this session, or install from an offline zip."
                  : "%s builds game sources on your machine. Install the portable cmake/clang pack (cmake-clang-v1), "
                    "or provide a matching zip for offline setup.",
           game_title(st));
  wrapped(t->muted, text);
  gap(12);
  ImGui::TextUnformatted("1. Portable toolchain");
  wrapped(t->muted,
          "Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across titles (no "
          "per-game version pin). Uncheck to browse a local zip instead (for offline machines, grab a release asset "
          "from the repo below).");
  // The line also appears outside an update as soon as either version is known. The unknown one is
  // drawn as a dash.
  if (update || st->toolchain_version[0] || st->toolchain_latest[0]) {
    gap(4);
    char versions[160];
    snprintf(versions, sizeof versions, "Installed: %s   Latest: %s",
             st->toolchain_version[0] ? st->toolchain_version : "\xE2\x80\x94",
             st->toolchain_latest[0] ? st->toolchain_latest : "\xE2\x80\x94");
    colored(update ? t->warning : t->ok_color, versions);
  }
  gap(4);
  colored(t->muted, "Source / manual download:");
  ImGui::SameLine();
  link(kMxuToolchainRepoLabel, kMxuToolchainRepoUrl, t);
  gap(6);
  bool autodl = st->toolchain_auto != 0;
  // ImGui hashes the whole label, including the part after "##", so the two wordings are two
  // different widgets. The state lives in toolchain_auto and survives the change of wording.
  if (ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc", &autodl)) {
    st->toolchain_auto = autodl ? 1 : 0;
    if (autodl) st->job_error[0] = 0;
  }
  if (!st->toolchain_auto) {
    gap(8);
    ImGui::TextUnformatted("Toolchain zip");
    wrapped(t->muted, "Select a cmake-clang-v1-*.zip downloaded from the toolchain repository's releases:");
    link(kMxuToolchainReleasesLabel, kMxuToolchainReleasesUrl, t);
    gap(4);
    file_row(t, st->toolchain_zip[0] != 0, st->toolchain_zip, "(none selected)", 320, st->toolchain_zip[0] != 0);
    ImGui::SameLine();
    if (wide_button("Browse zip\xE2\x80\xA6##tc", ImVec2(128, 32))) {
      MxuPickerRequest r;
      r.mode = MXU_PICKER_OPEN;
      r.title = "Select cmake-clang-v1 toolchain zip";
      r.patterns = {"*.zip"};
      r.filter_label = "Toolchain zip archives";
      r.start_path = st->toolchain_zip;
      r.inline_mode = true;
      // The lambda captures only the state pointer, never the local request, so it does not depend
      // on this block still being active. The state must outlive the picker.
      r.completion = [st](const char* p) { mxu_cb_setup_path_picked(st, p); };
      mxu_picker_run_native(st, r);
    }
  }
  job_lines(st, t);

  // A source is demanded only when something has to be installed. With a ready toolchain and no
  // update, Next works even with the download unticked and no zip chosen. With the toolchain
  // missing, the same two settings block it.
  const bool needs = !st->toolchain_ready || st->toolchain_update;
  const bool blocked = st->job_running || (needs && !st->toolchain_auto && !st->toolchain_zip[0]);
  ImGui::BeginDisabled(blocked);
  const bool next = ImGui::Button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140, 34));
  ImGui::EndDisabled();
  // While a job runs the button is disabled for another reason, so this advice would mislead and
  // is left out.
  if (blocked && !st->job_running) hover_tip("Enable automatic download or select a toolchain zip");
  if (next) {
    // Starting can fail, so job_running is tested afterwards. Only a running job closes the wizard
    // to make way for the progress window; otherwise the page stays open and can show the error.
    mxu_job_start_toolchain(st);
    if (st->job_running) ImGui::CloseCurrentPopup();
  }
  if (update) {
    ImGui::SameLine();
    if (ImGui::Button("Skip for now##tc_skip", ImVec2(140, 34))) {
      // The skip flag turns update mode off, and step 1 makes the wizard draw the content page on
      // the next frame. Back on that page clears the flag again, which brings the offer back.
      st->toolchain_skipped = 1;
      st->setup_step = 1;
      st->job_error[0] = 0;
      mxu_model_copy_text(st->job_text, sizeof st->job_text,
                          "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.");
    }
    hover_tip("Keep the installed toolchain for this session.");
  }
  ImGui::SameLine();
  // Quit only records the action. The popup is left open, and leaving is up to the code that reads
  // st->action.
  if (ImGui::Button("Quit", ImVec2(100, 34))) st->action = MXU_ACTION_QUIT;
}

// ---- Content page -------------------------------------------------------------------------------

void content_intro(const MxuLauncherState* st, const MxuTheme* t, int32_t family, const MxuSetupMode& m) {
  char title[128], text[640];
  const char* n = noun(st);
  const char* g = game_title(st);
  // A BIOS that needs a build is explained first, whatever the other modes say, because it stands
  // in the way of launching. Its two variants differ in cost: the prepare callback needs no disc,
  // while the rebuild needs a disc image.
  if (m.bios_rebuild && has_bios_prepare(st)) {
    // The supplied title and note are copied, not used as a format, so a percent sign in them
    // stays a plain character.
    mxu_model_copy_text(title, sizeof title, or_text(st->bios_prepare_title, "Prepare this BIOS"));
    mxu_model_copy_text(text, sizeof text,
                        or_text(st->bios_prepare_note,
                                "This BIOS is not part of the build yet. Preparing it compiles a backend from your own "
                                "image on this machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS "
                                "to play now."));
  } else if (m.bios_rebuild) {
    mxu_model_copy_text(title, sizeof title, "Rebuild required for this BIOS");
    snprintf(text, sizeof text,
             "%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild to "
             "compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now.",
             g);
  } else if (m.confirm) {
    if (st->needs_bios)
      snprintf(title, sizeof title, "Confirm BIOS and %s", n);
    else
      snprintf(title, sizeof title, "Confirm %s", n);
    if (family == 1 && st->needs_bios)
      snprintf(text, sizeof text,
               "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style .cue "
               "with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were cleared from settings.",
               g);
    else if (st->needs_bios)
      snprintf(text, sizeof text,
               "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous "
               "picks were cleared from settings.",
               n);
    else
      snprintf(text, sizeof text,
               "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was cleared "
               "from settings.",
               n);
  } else {
    mxu_model_copy_text(title, sizeof title, "Setup required");
    if (family == 1 && st->needs_bios)
      snprintf(text, sizeof text, "%s needs a %s to launch. You must legally own the dumps.", g, n);
    else if (family == 2 && st->needs_bios)
      snprintf(text, sizeof text,
               "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below (you "
               "must legally own these dumps).",
               g, n);
    else if (family == 3)
      snprintf(text, sizeof text,
               "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must legally "
               "own this dump).",
               g, n);
    else if (st->needs_bios)
      snprintf(text, sizeof text,
               "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally own "
               "these dumps).",
               g, n);
    else
      snprintf(text, sizeof text,
               "%s needs a playable %s before you can launch. Pick your file below (you must legally own this dump).",
               g, n);
  }
  colored(t->accent, title);
  wrapped(t->muted, text);
  gap(10);
}

void bios_step(MxuLauncherState* st, const MxuTheme* t, int32_t family) {
  struct Texts {
    const char *heading, *help, *picker, *empty;
  };
  static const Texts kGba = {"1. GBA BIOS (required)",
                             "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df\xE2\x80\xA6 \xE2\x80\x94 dumped "
                             "from a Game Boy Advance). Setup packages do not ship a redistributable GBA BIOS.",
                             "Select GBA BIOS (gba_bios.bin)", "(none selected)"};
  static const Texts kPsx = {"1. PlayStation BIOS (optional)",
                             "Optional \xE2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 "
                             "KB).",
                             "Select PlayStation BIOS (SCPH1001.BIN)", "OpenBIOS"};
  static const Texts kOther = {"1. BIOS", "Browse for a BIOS image required by this console.", "Select BIOS file",
                               "(none selected)"};
  // Families without a BIOS text of their own, including 3 and 0, get the generic wording.
  const Texts& x = family == 2 ? kGba : family == 1 ? kPsx : kOther;
  const char* bios = st->settings.bios_path;
  ImGui::TextUnformatted(x.heading);
  wrapped(t->muted, x.help);
  // OK comes from bios_ok and not from the path being set. That lets the bundled BIOS pass with an
  // empty path and a wrong dump fail with a full one.
  file_row(t, st->bios_ok != 0, bios, x.empty, 300, bios[0] != 0);
  ImGui::SameLine();
  if (wide_button("Browse BIOS##setup", ImVec2(120, 32))) mxu_picker_pick_bios(st, x.picker, true);
  if (family == 1) {
    ImGui::SameLine();
    ImGui::BeginDisabled(!bios[0]);
    // The press is remembered and acted on after the tooltip. bios points into the settings, so
    // clearing the path first would make the tooltip describe the new state instead of the button
    // just drawn.
    const bool use = wide_button("Use OpenBIOS##setup", ImVec2(128, 32));
    ImGui::EndDisabled();
    hover_tip(bios[0] ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    if (use) mxu_model_set_bios_path(st, "");
  }
  // A status is drawn as a warning for a retail BIOS and for one that still needs a build, even
  // when the row above says OK.
  if (st->bios_status[0]) wrapped(st->bios_retail || st->bios_needs_build ? t->warning : t->muted, st->bios_status);
  gap(12);
}

// The last "." of the file name, or "".
const char* extension(const char* path) {
  // Both slash kinds are searched so that a dot in a folder name does not count.
  // "/games/v1.2/disc" gives "", and "/games/v1.2/disc.bin" gives ".bin" with its dot. The result
  // points into path and lives only as long as path does.
  const char* slash = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  if (back > slash) slash = back;
  const char* dot = strrchr(path, '.');
  return dot && (!slash || dot > slash) ? dot : "";
}

void game_row(MxuLauncherState* st, const MxuTheme* t, int32_t family) {
  // On cartridge consoles a readable file is enough. On disc consoles the status must also be
  // something other than 0 or 3.
  const bool ok = readable(st) && (!disc_console(st) || (st->disc_status != 0 && st->disc_status != 3));
  file_row(t, ok, st->game_path, "(none selected)", 360, st->game_selected && st->game_path[0], false);
  ImGui::SameLine();
  char label[48], title[128];
  snprintf(label, sizeof label, "Browse %s##setup", noun(st));
  if (wide_button(label, ImVec2(128, 32))) {
    if (family == 1)
      snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", noun(st));
    else
      snprintf(title, sizeof title, "Select %s", noun(st));
    // Patterns, count and filter text are taken from the same source: the game's own set if it has
    // a count and a list, else the console's, else none. Mixing them could pair a count with the
    // wrong array.
    const bool own = st->game_pattern_count > 0 && st->game_patterns;
    const char* const* patterns = own ? st->game_patterns : st->console ? st->console->file_patterns : nullptr;
    const int32_t count = own ? st->game_pattern_count : st->console ? st->console->file_pattern_count : 0;
    const char* label_text = own ? st->game_filter_text : st->console ? st->console->filter_text : nullptr;
    mxu_picker_pick_game_file_simple(st, title, patterns, count, label_text, true);
  }
  if (disc_console(st)) mxu_page_game_disc_verdict_table(st, t, ImGui::GetContentRegionAvail().x);
  const char* ext = extension(st->game_path);
  // This is only advice: a track image still counts as selected and does not block the confirm
  // button. The comparison ignores case, so "GAME.BIN" is noticed too.
  if (family == 1 && st->game_selected && (strcasecmp(ext, ".bin") == 0 || strcasecmp(ext, ".img") == 0)) {
    char warn[256];
    snprintf(warn, sizeof warn,
             "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
             "handled correctly.",
             ext);
    wrapped(t->warning, warn);
  }
}

void generate_step(MxuLauncherState* st, const MxuTheme* t, int32_t family) {
  const bool ps = family == 1;
  char heading[160];
  // Follows the numbering of the content page: with a BIOS step the game is step 2 and this is 3,
  // without one they are 1 and 2.
  const char* number = st->needs_bios ? "3" : "2";
  snprintf(heading, sizeof heading, "%s. %s", number,
           or_text(st->generate_step_name, ps ? "Generate from disc" : "Convert raw dump (optional)"));
  gap(12);
  ImGui::TextUnformatted(heading);
  wrapped(t->muted,
          or_text(st->generate_text,
                  ps ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the "
                       "local SDK, then verifies digests against the game identity. Always point Generate at the .cue "
                       "when one exists."
                     : "If your disc image is a raw dump that this game cannot boot directly, convert it here. Output "
                       "is written next to the game."));
  // The rebuild wording needs both the build_after_disc flag and a rebuild callback, so the button
  // does not promise a build that cannot run. A label supplied in the state overrides all three.
  const char* builtin = st->build_after_disc && has_rebuild(st) ? "Generate & rebuild\xE2\x80\xA6"
                        : ps                                    ? "Prepare disc\xE2\x80\xA6"
                                                                : "Convert raw dump\xE2\x80\xA6";
  const char* label = or_text(st->generate_label, builtin);
  // Without generate_from_game the user picks a separate source image, and the completion starts
  // the job. With it, the game selected above is the source, so the button waits until that file
  // is readable.
  if (!st->generate_from_game) {
    if (ImGui::Button(label, ImVec2(240, 32))) {
      MxuPickerRequest r;
      r.mode = MXU_PICKER_OPEN;
      r.inline_mode = true;
      if (ps) {
        r.title = "Select disc (.cue/.bin/.car)";
        r.patterns = {"*.cue", "*.bin", "*.car"};
        r.filter_label = "PlayStation disc (.cue/.bin/.car)";
      } else {
        r.title = "Select raw disc dump to convert";
        r.patterns = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
        r.filter_label = "Disc dump";
      }
      r.completion = [st](const char* p) { mxu_cb_disc_prepare_picked(st, p); };
      mxu_picker_run_native(st, r);
    }
  } else {
    const bool can = readable(st);
    ImGui::BeginDisabled(!can);
    const bool go = ImGui::Button(label, ImVec2(240, 32));
    ImGui::EndDisabled();
    if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("Select a verified %s first", noun(st));
    if (go) mxu_job_start_disc_prepare(st, st->game_path);
  }
  // Covers both ways of starting a job above. The wizard's popup closes so that the progress
  // window can take over on the next frame.
  if (st->job_running) ImGui::CloseCurrentPopup();
}

// Writes the picks and ends the wizard (only once everything is in place).
void close_wizard(MxuLauncherState* st) {
  // A silent return makes this harmless to call on every frame, as the content page does after a
  // job. The wizard then closes by itself on the first frame in which the gate passes.
  if (!mxu_model_can_prepare_disc(st)) return;
  mxu_model_save_path_files(st);
  st->setup_open = 0;
  st->job_text[0] = 0;
  st->job_error[0] = 0;
  ImGui::CloseCurrentPopup();
}

void content_page(MxuLauncherState* st, const MxuTheme* t) {
  const int32_t family = mxu_setup_console_label(st->console_name);
  // The modes are settled before anything is drawn, so the intro, the steps and the final buttons
  // agree. Order on the page is intro, BIOS, game or disc set, generate, job messages, buttons.
  const MxuSetupMode m = mxu_setup_content_mode(st);
  content_intro(st, t, family, m);
  if (st->needs_bios) bios_step(st, t, family);
  char heading[96];
  const char* number = st->needs_bios ? "2" : "1";
  // A count of 0 or 1 is a single-file game and uses the ordinary game row. From 2 up, each disc
  // gets its own slot.
  if (st->disc_count < 2) {
    snprintf(heading, sizeof heading, "%s. %s image", number, noun(st));
    ImGui::TextUnformatted(heading);
    if (family == 1) {
      char note[768];
      snprintf(note, sizeof note,
               "NOTE: psxmorvex games require a .cue + .bin dump of the disc, a .chd compressed dump, or an official "
               "re-release image (.car, e.g. from the Steam Special Edition). Note the number of tracks required by "
               "this project; multitrack discs are often Redump-formatted dumps. You can generate your own from the "
               "original disc with redumper%s%s%s. You cannot convert a single-track .bin or .iso to multitrack.",
               kMxuDiscDumperUrl[0] ? " (" : "", kMxuDiscDumperUrl, kMxuDiscDumperUrl[0] ? ")" : "");
      wrapped(t->muted, note);
      link("Open redumper", kMxuDiscDumperUrl, t);
    } else {
      wrapped(t->muted, family == 2   ? "Select your verified Game Boy Advance ROM (.gba)."
                        : family == 3 ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                      : "Select your game ROM file.");
    }
    game_row(st, t, family);
  } else {
    snprintf(heading, sizeof heading, "%s. Disc images (%d)", number, st->disc_count);
    ImGui::TextUnformatted(heading);
    mxu_setup_disc_set(st, t);
  }
  if (m.generate) generate_step(st, t, family);
  job_lines(st, t);

  // The toolchain page is step 0, so Back exists only when that page is in use. Clearing the skip
  // flag lets it offer the update again, and the messages are cleared because they belong to the
  // page being left.
  if (st->toolchain_enabled) {
    if (ImGui::Button("Back", ImVec2(100, 34))) {
      st->setup_step = 0;
      st->toolchain_skipped = 0;
      st->job_error[0] = 0;
      st->job_text[0] = 0;
    }
    ImGui::SameLine();
  }
  // When the generate step is on the page it already offers the rebuild, so these buttons would
  // repeat it.
  if (m.bios_rebuild && !m.generate) {
    // A null reason means the action is allowed. The same pointer serves as the enable test and as
    // the tooltip, which stays hidden for null.
    const char* reason = mxu_model_generate_blocked_reason(st);
    const char* label = has_bios_prepare(st) ? or_text(st->bios_prepare_label, "Prepare BIOS") : "Generate & rebuild";
    ImGui::BeginDisabled(reason != nullptr);
    const bool go = ImGui::Button(label, ImVec2(220, 34));
    ImGui::EndDisabled();
    hover_tip(reason);
    if (go) {
      // Set before the action so that the flag is already in place if the action starts a job at
      // once.
      if (st->setup_open) st->bios_from_setup = 1;
      mxu_model_bios_action(st);
      if (st->job_running) ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool use = ImGui::Button("Use OpenBIOS", ImVec2(130, 34));
    hover_tip("Play now with the bundled OpenBIOS (no rebuild).");
    if (use) mxu_model_set_bios_path(st, "");
    ImGui::SameLine();
  } else if (st->setup_after_job) {
    // After a finished job there is nothing left to confirm, so no button is drawn and the wizard
    // tries to close on each frame. A pending relaunch holds this back and keeps the action
    // intact.
    if (st->action != MXU_ACTION_RELAUNCH) close_wizard(st);
  } else {
    char label[64], reason[128];
    // This branch is reached only with setup_after_job clear, so a false confirm means there is no
    // disc-prepare callback. The button then just continues.
    if (!m.confirm)
      mxu_model_copy_text(label, sizeof label, "Continue to launcher");
    else if (st->needs_bios)
      snprintf(label, sizeof label, "Confirm BIOS and %s", noun(st));
    else
      snprintf(label, sizeof label, "Confirm %s", noun(st));
    // One call gives both the enabled state and the text explaining a disabled button. The confirm
    // button therefore demands a readable file in addition to the gate that close_wizard checks
    // again.
    const bool enabled = mxu_setup_confirm_reason(st, reason, sizeof reason);
    ImGui::BeginDisabled(!enabled);
    const bool go = ImGui::Button(label, ImVec2(220, 34));
    ImGui::EndDisabled();
    if (!enabled) hover_tip(reason);
    if (go) close_wizard(st);
    ImGui::SameLine();
  }
  if (ImGui::Button("Quit", ImVec2(100, 34))) st->action = MXU_ACTION_QUIT;
}

}  // namespace

// ---- Wizard frame -------------------------------------------------------------------------------

void mxu_setup_wizard(MxuLauncherState* st, const MxuTheme* t) {
  // A running job keeps this active even after setup_open was cleared, since the job still needs
  // polling and its progress window.
  if (!st->setup_enabled || !(st->setup_open || st->job_running)) return;
  // Polling comes before the second test so that a job ending in this frame leads straight on to
  // the wizard page. Without the poll here, the wizard would wait on a job whose end it never
  // notices.
  if (st->job_running) mxu_job_poll(st);
  if (st->job_running) {
    mxu_setup_progress_modal(st, t);
    return;
  }
  if (!st->setup_open) return;
  static const char kId[] = "First-run setup";
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The built-in file browser takes the page's place inside this same popup and gets 720 instead
  // of 640 pixels. The page returns once the picker is no longer active.
  const bool inline_browser = g_mxu_picker.active && g_mxu_picker.inline_mode;
  if (!ImGui::IsPopupOpen(kId)) ImGui::OpenPopup(kId);
  // A pivot of 0.5, 0.5 places the window's centre on the given point. In a 1280 by 720 viewport
  // at the origin that is 640, 360, and it is reapplied every frame because the height changes
  // with the content.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(inline_browser ? 720.0f : 640.0f, 0));
  // The height follows the content up to 92 percent of the work area, for example about 662 of 720
  // pixels. Longer pages scroll, so their buttons stay reachable.
  ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, vp->WorkSize.y * 0.92f));
  // When this returns false EndPopup must not be called, hence the direct return.
  if (!ImGui::BeginPopupModal(kId, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) return;
  if (inline_browser)
    mxu_picker_builtin_window(st, t, false);
  else if (st->toolchain_enabled && st->setup_step == 0)
    toolchain_page(st, t);
  else
    content_page(st, t);
  // The popup is ended before the check below because ImGui resolves the popup id against the
  // current window. Inside the popup the same string would give a different id. If it was closed
  // while setup is still open and no job runs, it is opened again.
  ImGui::EndPopup();
  // Only the wizard's own buttons end it.
  if (st->setup_open && !st->job_running && !ImGui::IsPopupOpen(kId)) ImGui::OpenPopup(kId);
}

// ---- Progress window ----------------------------------------------------------------------------

void mxu_setup_progress_modal(MxuLauncherState* st, const MxuTheme* t) {
  static const char kId[] = "Setup progress";
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The popup is opened on the first frame of a job and left alone afterwards, as opening it again
  // every frame would restart it.
  if (!ImGui::IsPopupOpen(kId)) ImGui::OpenPopup(kId);
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480, 0));
  if (ImGui::BeginPopupModal(kId, nullptr,
                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize)) {
    // The job's own title wins, then the supplied generate label, then the word "Setup".
    colored(t->accent, st->job_title[0] ? st->job_title : or_text(st->generate_label, "Setup"));
    char text[320];
    snprintf(text, sizeof text, "Please wait \xE2\x80\x94 %s is working. Do not close this window.", game_title(st));
    wrapped(t->muted, text);
    gap(14);
    char line[260], cut[260];
    mxu_model_copy_text(line, sizeof line, st->job_text[0] ? st->job_text : "Working\xE2\x80\xA6");
    // Warnings are recognised by their wording, with case respected. "WARNING" counts only at the
    // start, the other two phrases anywhere, so rewording a job message can change its colour.
    const bool warning = starts_with(line, "WARNING") || strstr(line, "Do not close") || strstr(line, "DO NOT");
    const float width = ImGui::GetContentRegionAvail().x;
    // Two lines of text plus one pixel of slack for rounding. With a 16 pixel font the limit is
    // 33: two lines measure 32 and pass, three measure 48 and are cut.
    const float two = 2 * ImGui::GetFontSize() + 1;
    mxu_setup_cut_lines(line, width, two, imgui_measure, nullptr, cut, sizeof cut);
    const float y0 = ImGui::GetCursorPosY();
    wrapped(warning ? t->warning : t->accent, cut);
    // The cursor is set from the remembered start rather than from the text's end. A one-line
    // message takes the same room as a two-line one, and the bar does not jump as messages change.
    ImGui::SetCursorPosY(y0 + two + 8);
    // A negative fraction means the progress is unknown, and the animation value moves the bar
    // instead. The empty overlay text on the next line suppresses ImGui's own percentage, which
    // would be false in that case.
    const float fraction = st->job_fraction >= 0 ? st->job_fraction : st->job_anim;
    ImGui::ProgressBar(fraction, ImVec2(-1, 14), "");
    if (st->job_error[0]) {
      gap(8);
      wrapped(t->warning, st->job_error);
    }
    // The close request has to be made inside the popup, since it applies to the popup being
    // built. The check after EndPopup does the opposite and reopens the window if it was closed
    // while the job still runs.
    if (!st->job_running) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  if (st->job_running && !ImGui::IsPopupOpen(kId)) ImGui::OpenPopup(kId);
}

// ---- Disc set -----------------------------------------------------------------------------------

void mxu_setup_disc_set(MxuLauncherState* st, const MxuTheme* t) {
  const int32_t n = st->disc_count;
  // Counted once at the top, so the heading and the search button use the same number. A disc
  // found by the search below is counted from the next frame on.
  const int32_t k = mxu_verify_count_located_discs(st);
  ImGui::TextColored(col(k < n ? t->warning : t->ok_color), "%d of %d located", k, n);
  ImGui::SameLine();
  ImGui::TextUnformatted("- all discs are required.");
  ImGui::SameLine();
  colored(t->muted, "(?)");
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
    ImGui::TextUnformatted(
        "zuzovozor games require a .cue + .bin dump of the disc, a .chd compressed dump, or an official re-release "
        "image (.car, e.g. from the Steam Special Edition).");
    ImGui::TextUnformatted("");
    // Without an address the sentence ends at the tool's name.
    ImGui::Text(
        "A single-track .bin or .iso cannot be converted to multitrack. Redump-style dumps are the usual source; you "
        "can make your own from the original disc with redumper%s%s%s.",
        kMxuDiscDumperUrl[0] ? " (" : "", kMxuDiscDumperUrl, kMxuDiscDumperUrl[0] ? ")" : "");
    ImGui::TextUnformatted("");
    ImGui::TextUnformatted("Always point Generate at the .cue when one exists.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // One row is a button's height plus the spacing below it. With a frame height of 19, a spacing
  // of 4 and a window padding of 8, three discs need 3 * 23 + 16 = 85 pixels, so the list fits
  // without scrolling.
  const float row = ImGui::GetFrameHeight() + style.ItemSpacing.y;
  if (ImGui::BeginChild("##setup_discs", ImVec2(0, n * row + style.WindowPadding.y * 2), true,
                        ImGuiWindowFlags_NoScrollbar)) {
    for (int32_t i = 0; i < n && i < 8; i++) {
      // Every row has a button labelled "Browse". The row index in the id keeps them apart,
      // otherwise a click could not be matched to its disc.
      ImGui::PushID(i);
      const MxuDiscRow& d = st->discs[i];
      char label[32];
      // The disc's own label is used first, then its number, then its position. A row at index 2
      // with no label and number 0 becomes "Disc 3".
      if (d.label && d.label[0])
        mxu_model_copy_text(label, sizeof label, d.label);
      else
        snprintf(label, sizeof label, "Disc %d", d.number > 0 ? d.number : i + 1);
      ImGui::AlignTextToFramePadding();
      colored(t->text_color, label);
      // A label wider than the column pushes the file along rather than under it.
      ImGui::SameLine(std::max(72.0f, ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x));
      // A picked path takes precedence over the default one. A default that is readable is shown
      // just like a pick, so the user does not have to browse for it.
      const char* path = st->disc_paths[i][0] ? st->disc_paths[i] : (d.default_path ? d.default_path : "");
      // Leaves 100 pixels on the right, 88 for the Browse button and 12 as a gap.
      const float width = ImGui::GetContentRegionAvail().x - 100;
      char cut[260];
      if (path[0] && mxu_model_file_readable(path)) {
        colored(t->text_color, mxu_ui_ellipsize_left(path, width, cut, sizeof cut));
        hover_tip(path);
      } else if (d.default_path && d.default_path[0]) {
        // Only the file name is shown as a hint for what to look for, taken after the last slash
        // of either kind: "discs/two.cue" gives "two.cue". A picked path that is no longer
        // readable also ends up here when a default exists.
        const char* name = d.default_path;
        for (const char* p = d.default_path; *p; p++)
          if (*p == '/' || *p == '\\') name = p + 1;
        colored(t->muted, mxu_ui_ellipsize_left(name, width, cut, sizeof cut));
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", name);
      } else {
        colored(t->muted, "(not selected)");
      }
      // Placed from the right edge, so the 88 pixel buttons line up whatever the length of the
      // path.
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88);
      if (ImGui::Button("Browse", ImVec2(88, 0))) {
        char title[96];
        snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", label);
        static const char* const kPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
        MxuPickerRequest r =
            mxu_picker_pick_game_file(st, title, kPatterns, 6, "Disc image (.cue .bin .img .iso .car .chd)", true);
        // Replaces the request's completion so that the result goes to this disc's slot. The index
        // is captured by value because the callback may run when the loop has moved on.
        r.completion = [st, i](const char* p) { mxu_cb_disc_slot_picked(st, i, p); };
        mxu_picker_run_native(st, r);
      }
      ImGui::PopID();
    }
  }
  // EndChild is required whether or not BeginChild returned true, unlike EndPopup, so it stands
  // outside the block.
  ImGui::EndChild();
  // The search needs one located disc as a starting point and at least one still missing. With
  // three discs it is enabled at 1 or 2 located, and disabled at 0 and at 3.
  const bool can = k > 0 && k < n;
  ImGui::BeginDisabled(!can);
  const bool find = ImGui::Button("Find other discs", ImVec2(150, 28));
  ImGui::EndDisabled();
  if (k == 0) hover_tip("Pick one disc first, then this looks for the rest.");
  if (find) {
    // The outcome goes into job_text, which the content page draws below this list later in the
    // same frame.
    const int32_t found = mxu_verify_autolocate_discs(st);
    if (found > 0)
      snprintf(st->job_text, sizeof st->job_text, "Located %d more disc image(s).", found);
    else
      mxu_model_copy_text(st->job_text, sizeof st->job_text,
                          "No sibling disc images found next to the one you picked -- browse for them.");
  }
}
