// The launcher's pictures and the arcade logo.
//
// Sections:
//   parts      - pieces the controller pictures share
//   pads       - one picture per kind of controller
//   icons      - verdict icons, memory card, accessory pak, cartridges
//   marks      - the console names as brand marks and the wordmark
//   game       - the cover and the arcade menu's logo
//   writing    - sizes, pixel depths and file names
#include "assets/gen/mxu_asset_pictures.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---- parts -----------------------------------------------------------------------

const AssetColor kInk = asset_rgb(0x23262E);
// Translucent, so it darkens what lies beneath and has to be drawn before the part that casts it.
// On an empty pixel of a 24-bit picture its alpha of 0.28 is under half, and write_tga turns that
// pixel into the key.
const AssetColor kShadow = asset_rgb(0x000000, 0.28f);

// A body: a darker rim one pixel around, the face with a soft top light.
void body(AssetCanvas& c, const AssetShape& s, unsigned top, unsigned bottom) {
  // The box has to grow by the same 2 units as the test below, or fill would never visit the rim's
  // pixels. On the pads, drawn at twice their shown size, 2 units are one shown pixel.
  AssetShape rim = s;
  rim.x0 -= 2;
  rim.y0 -= 2;
  rim.x1 += 2;
  rim.y1 += 2;
  auto in = s.inside;
  // Accepts a point if the shape contains it after a shift of 2 units left, right, up or down.
  // This grows a shape without knowing its outline, so it works for unions and cut-outs alike. The
  // face is filled afterwards and leaves only the outer edge of the ink visible.
  rim.inside = [in](float x, float y) {
    for (float d : {-2.0f, 2.0f})
      if (in(x + d, y) || in(x, y + d)) return true;
    return false;
  };
  c.fill(rim, kInk);
  // The ramp follows the shape's own box, so the lit top and the dark bottom fit a body of any
  // height.
  c.fill(s, AssetPaint(asset_rgb(top), asset_rgb(bottom), 0, s.y0, 0, s.y1));
}

void dpad(AssetCanvas& c, float cx, float cy, float s) {
  // s is the reach from the centre to a tip: s = 20 spans 40 units with arms 14.4 wide. The shadow
  // goes first, 1 right and 2 down, and only its lower right edge stays visible.
  c.fill(asset_cross(cx + 1, cy + 2, s, s * 0.72f), kShadow);
  c.fill(asset_cross(cx, cy, s, s * 0.72f), asset_rgb(0x2C2F36));
  c.fill(asset_circle(cx, cy, s * 0.16f), asset_rgb(0x1C1E23));
}

void button(AssetCanvas& c, float cx, float cy, float r, unsigned face) {
  c.fill(asset_circle(cx + 1, cy + 2, r), kShadow);
  c.fill(asset_circle(cx, cy, r), AssetPaint(asset_rgb(face), asset_rgb(face, 1.0f), 0, cy - r, 0, cy + r));
  // The gloss sits up and to the left, opposite the shadow, and scales with the button: r = 8 puts
  // an ellipse 7.2 wide and 4.5 high about 2 left of the centre and 2.8 above it.
  c.fill(asset_ellipse(cx - r * 0.25f, cy - r * 0.35f, r * 0.45f, r * 0.28f), asset_rgb(0xFFFFFF, 0.35f));
}

void pill(AssetCanvas& c, float cx, float cy, float w, float h, unsigned face) {
  // Half the height as radius makes the ends half circles as long as w is at least h.
  c.fill(asset_rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, h / 2), asset_rgb(face));
}

void stick(AssetCanvas& c, float cx, float cy, float r) {
  // The dark well reaches 3 units past the cap and must go down first, since the cap is drawn over
  // its middle.
  c.fill(asset_circle(cx, cy, r + 3), asset_rgb(0x1C1E23));
  c.fill(asset_circle(cx, cy, r), AssetPaint(asset_rgb(0x5A5F6B), asset_rgb(0x2E3139), 0, cy - r, 0, cy + r));
  // A thin groove between 0.55 and 0.7 of the radius, from 7.15 to 9.1 for r = 13.
  c.fill(asset_minus(asset_circle(cx, cy, r * 0.7f), asset_circle(cx, cy, r * 0.55f)), asset_rgb(0x25282E));
}

// Four face buttons in a diamond around (cx, cy).
void diamond(AssetCanvas& c, float cx, float cy, float d, float r, const unsigned face[4]) {
  // Colours run clockwise from the top. Neighbouring centres are d * 1.41 apart, so d = 17 with r
  // = 9 leaves about 6 units between buttons.
  button(c, cx, cy - d, r, face[0]);
  button(c, cx + d, cy, r, face[1]);
  button(c, cx, cy + d, r, face[2]);
  button(c, cx - d, cy, r, face[3]);
}

AssetShape screen(float x0, float y0, float x1, float y1) { return asset_rrect(x0, y0, x1, y1, 3); }

void lcd(AssetCanvas& c, float x0, float y0, float x1, float y1, unsigned bezel, unsigned glass, unsigned glow) {
  c.fill(asset_rrect(x0, y0, x1, y1, 6), asset_rgb(bezel));
  // The shorter side sets one margin for all four sides, so the bezel is even on an oblong screen:
  // 88 x 68 gives 8.16.
  const float m = std::min(x1 - x0, y1 - y0) * 0.12f;
  // The ramp runs from corner to corner of the bezel, which makes the glow diagonal.
  c.fill(screen(x0 + m, y0 + m, x1 - m, y1 - m), AssetPaint(asset_rgb(glass), asset_rgb(glow), x0, y0, x1, y1));
}

// ---- pads (240 x 156, fitted into 120 x 78) -----------------------------------------

const int kPadW = 240, kPadH = 156;

// Two grips joined by a bridge: the shape most pads share.
AssetShape twin_grips(float grip_y, float grip_r, float drop) {
  // The two sides mirror each other about x = 120 (64 and 176, 58 and 182), so a change to one
  // needs the same change to the other. drop lowers the smaller ellipses and lengthens the grips.
  // Their lowest point, grip_y + drop + 0.8 * grip_r, is 146.4 for pad_dual, which leaves room for
  // the rim of body within the height of 156.
  AssetShape bridge = asset_rrect(46, 34, 194, 104, 34);
  AssetShape left = asset_union(asset_ellipse(64, grip_y, grip_r, grip_r * 0.95f),
                                asset_ellipse(58, grip_y + drop, grip_r * 0.72f, grip_r * 0.8f));
  AssetShape right = asset_union(asset_ellipse(176, grip_y, grip_r, grip_r * 0.95f),
                                 asset_ellipse(182, grip_y + drop, grip_r * 0.72f, grip_r * 0.8f));
  return asset_union(bridge, asset_union(left, right));
}

// Has to be called before body, which then hides the lower part, so the shoulders seem to sit
// behind the shell: from y = 22 they reach 40, while the bridge of twin_grips starts at 34.
void shoulders(AssetCanvas& c, float y, float w, unsigned face) {
  c.fill(asset_rrect(56, y, 56 + w, y + 18, 8), asset_rgb(face));
  c.fill(asset_rrect(184 - w, y, 184, y + 18, 8), asset_rgb(face));
}

void pad_generic(AssetCanvas& c) {
  shoulders(c, 22, 46, 0x8E939E);
  body(c, twin_grips(78, 40, 18), 0xD5D8DE, 0xA9AEB8);
  dpad(c, 66, 70, 20);
  static const unsigned face[4] = {0x4C8BE0, 0xE0504C, 0x4CC07A, 0xE6C041};
  diamond(c, 174, 70, 17, 9, face);
  pill(c, 106, 74, 18, 7, 0x4A4E57);
  pill(c, 134, 74, 18, 7, 0x4A4E57);
}

// One layout gives two pictures: sticks picks the darker shell and adds the two sticks with the
// red light between them.
void pad_dual(AssetCanvas& c, bool sticks) {
  shoulders(c, 20, 44, 0x7D828D);
  body(c, twin_grips(82, 38, 34), sticks ? 0xC9CCD3 : 0xDADCE1, sticks ? 0x9CA1AB : 0xB3B7C0);
  dpad(c, 66, 66, 17);
  static const unsigned face[4] = {0x7A8594, 0x7A8594, 0x7A8594, 0x7A8594};
  diamond(c, 174, 66, 15, 8, face);
  pill(c, 106, 58, 14, 6, 0x4A4E57);
  pill(c, 134, 58, 14, 6, 0x4A4E57);
  if (sticks) {
    stick(c, 96, 100, 13);
    stick(c, 144, 100, 13);
    c.fill(asset_circle(120, 84, 4), asset_rgb(0xD04040));
  }
}

void pad_three_prong(AssetCanvas& c) {
  // The bar and the prongs are joined before body draws them, so the rim runs once around the
  // whole. Separate bodies would leave ink seams where the parts meet.
  AssetShape top = asset_rrect(22, 26, 218, 82, 28);
  AssetShape prongs = asset_union(asset_capsule(44, 60, 40, 128, 22),
                                  asset_union(asset_capsule(120, 70, 120, 138, 20), asset_capsule(196, 60, 200, 128, 22)));
  c.fill(asset_rrect(34, 16, 84, 32, 7), asset_rgb(0x7C818B));
  c.fill(asset_rrect(156, 16, 206, 32, 7), asset_rgb(0x7C818B));
  body(c, asset_union(top, prongs), 0xB9BDC6, 0x8D929D);
  dpad(c, 50, 54, 15);
  stick(c, 120, 86, 11);
  pill(c, 120, 48, 12, 9, 0xD04848);
  button(c, 172, 64, 8, 0x3F6FD0);
  button(c, 158, 46, 8, 0x3FA864);
  const float cx = 196, cy = 44, d = 11;
  for (int i = 0; i < 4; i++) {
    // Quarter turns place the four buttons. As y grows downwards, i = 0 is right at (207, 44), 1
    // is below at (196, 55), then left and above.
    const float a = i * 1.5707963f;
    button(c, cx + d * std::cos(a), cy + d * std::sin(a), 5, 0xE2C23A);
  }
}

void pad_crescent(AssetCanvas& c) {
  AssetShape face = asset_union(asset_rrect(30, 36, 210, 110, 36),
                                asset_union(asset_ellipse(66, 94, 44, 40), asset_ellipse(174, 94, 44, 40)));
  body(c, face, 0x4A4E58, 0x2D3038);
  dpad(c, 68, 76, 21);
  for (int i = 0; i < 3; i++) {
    // Both rows climb 9 units for every 20 across, so they stay parallel: the large buttons run
    // from (148, 94) to (188, 76).
    button(c, 148 + i * 20, 94 - i * 9, 9, 0x8A8F99);
    button(c, 144 + i * 20, 66 - i * 9, 5.5f, 0x6C717B);
  }
  pill(c, 116, 58, 18, 8, 0x22252B);
}

void pad_landscape(AssetCanvas& c) {
  // These two go down before the shell, whose top edge at 34 covers their lower part.
  c.fill(asset_rrect(30, 26, 88, 44, 8), asset_rgb(0x6E6A8C));
  c.fill(asset_rrect(152, 26, 210, 44, 8), asset_rgb(0x6E6A8C));
  AssetShape shell = asset_union(asset_rrect(50, 34, 190, 128, 16),
                                 asset_union(asset_ellipse(56, 81, 40, 47), asset_ellipse(184, 81, 40, 47)));
  body(c, shell, 0x8C86B4, 0x68628F);
  lcd(c, 76, 44, 164, 112, 0x2B2A35, 0x3E6A6A, 0x7BB0A4);
  dpad(c, 44, 72, 13);
  button(c, 202, 66, 8, 0xC8C4DA);
  button(c, 186, 82, 8, 0xC8C4DA);
  pill(c, 36, 104, 10, 5, 0x3C3950);
  pill(c, 36, 114, 10, 5, 0x3C3950);
}

// Portrait handhelds, drawn centred in the wide canvas.
void pad_portrait(AssetCanvas& c, unsigned top, unsigned bottom, unsigned glass, unsigned glow, bool frame) {
  // The triangle slices off the lower right corner. The ellipse joined next touches the shell's
  // right edge at 168 and its bottom at 152, so that corner gets a much wider curve than the
  // 8-unit radius of the others.
  AssetShape shell = asset_minus(asset_rrect(72, 4, 168, 152, 8),
                                 asset_polygon({168, 128, 168, 153, 143, 153}));
  AssetShape corner = asset_union(shell, asset_ellipse(150, 136, 18, 16));
  body(c, asset_minus(corner, asset_rect(168, 0, 240, 156)), top, bottom);
  // frame changes only the colour of the bezel, not the layout.
  lcd(c, 82, 14, 158, 74, frame ? 0x3B3E4A : 0x565C6B, glass, glow);
  dpad(c, 96, 102, 11);
  button(c, 148, 96, 7.5f, 0xA83A64);
  button(c, 132, 104, 7.5f, 0xA83A64);
  pill(c, 108, 132, 14, 5, 0x595D68);
  pill(c, 128, 132, 14, 5, 0x595D68);
}

void pad_flat(AssetCanvas& c) {
  body(c, asset_rrect(18, 40, 222, 118, 6), 0xD7D9DE, 0xBFC2C9);
  c.fill(asset_rrect(28, 50, 212, 108, 4), asset_rgb(0x4A4D55));
  c.fill(asset_rrect(96, 66, 144, 98, 3), asset_rgb(0x9DA1AA));
  dpad(c, 60, 80, 18);
  pill(c, 110, 88, 14, 6, 0x2A2C32);
  pill(c, 130, 88, 14, 6, 0x2A2C32);
  for (float x : {166.0f, 194.0f}) {
    // A square plate of 24 units under each button of radius 9; it must come first or it would
    // hide the button.
    c.fill(asset_rrect(x - 12, 70, x + 12, 94, 4), asset_rgb(0xB4B7BF));
    button(c, x, 82, 9, 0xC83C3C);
  }
}

void pad_clamshell(AssetCanvas& c) {
  body(c, asset_rrect(64, 2, 176, 74, 8), 0x9FA5B0, 0x7F8591);
  lcd(c, 84, 10, 156, 66, 0x30333B, 0x35486A, 0x6A8CBC);
  body(c, asset_rrect(52, 80, 188, 154, 10), 0xA8AEB9, 0x858B97);
  // The hinge comes after both bodies because their rims reach into the gap, the lid's down to 76
  // and the base's up to 78. It covers the middle of both.
  c.fill(asset_rect(80, 74, 160, 80), asset_rgb(0x5C616C));
  lcd(c, 90, 86, 150, 146, 0x30333B, 0x35486A, 0x6A8CBC);
  dpad(c, 70, 108, 10);
  static const unsigned face[4] = {0xC9CDD5, 0xC9CDD5, 0xC9CDD5, 0xC9CDD5};
  diamond(c, 170, 108, 9, 5, face);
  pill(c, 170, 136, 10, 4, 0x4B505A);
  pill(c, 170, 144, 10, 4, 0x4B505A);
}

// ---- icons -------------------------------------------------------------------------

// Verdict icons, 64 x 64, shown 1.35 font heights high.
void verdict(AssetCanvas& c, int kind) {
  // Indexed by kind, which must be 0 to 3. Kind 1 draws a triangle and returns early; the others
  // share the disc below and differ in the sign on it.
  static const unsigned fill[4] = {0x3FB36B, 0xE4A93A, 0xE05252, 0x8A909C};
  const float m = 32;
  if (kind == 1) {
    c.fill(asset_polygon({32, 4, 62, 58, 2, 58}), asset_rgb(0x000000, 0.25f));
    c.fill(asset_polygon({32, 2, 60, 56, 4, 56}), asset_rgb(fill[1]));
    c.fill(asset_capsule(32, 20, 32, 38, 4.5f), asset_rgb(0x2A2006));
    c.fill(asset_circle(32, 48, 4.5f), asset_rgb(0x2A2006));
    return;
  }
  c.fill(asset_circle(m, m + 1.5f, 29), asset_rgb(0x000000, 0.25f));
  // The mask clears one bit in each channel, taking 32 off where it is set, without the borrow
  // between channels a subtraction could cause: 0x3FB36B becomes 0x1F934B, and 0xE05252 becomes
  // 0xC05252.
  c.fill(asset_circle(m, m, 29), AssetPaint(asset_rgb(fill[kind]), asset_rgb(fill[kind] & 0xDFDFDF), 0, 3, 0, 61));
  const AssetColor w = asset_rgb(0xFFFFFF);
  if (kind == 0) {
    // Both strokes share the point (28, 43), so their round ends merge into one clean corner.
    c.fill(asset_capsule(18, 33, 28, 43, 4.5f), w);
    c.fill(asset_capsule(28, 43, 46, 21, 4.5f), w);
  } else if (kind == 2) {
    c.fill(asset_capsule(21, 21, 43, 43, 4.5f), w);
    c.fill(asset_capsule(43, 21, 21, 43, 4.5f), w);
  } else {
    c.fill(asset_minus(asset_circle(32, 25, 11), asset_circle(32, 25, 5)), w);
    // Paints the lower left quarter of the ring out in the disc's colour, leaving a hook. It has
    // to come after the ring and before the stem. The patch matches because the mask above changes
    // no channel of 0x8A909C, so this disc has no ramp.
    c.fill(asset_rect(18, 25, 32, 40), asset_rgb(fill[3]));
    c.fill(asset_capsule(32, 33, 32, 39, 4), w);
    c.fill(asset_rect(36, 24, 44, 30), w);
    c.fill(asset_circle(32, 48, 4.5f), w);
  }
}

// A memory card, 148 x 164 (its aspect 0.902).
void memcard(AssetCanvas& c) {
  // The triangle starts one unit outside the card, so the cut takes the card's top and right edges
  // with it and leaves no sliver.
  AssetShape card = asset_minus(asset_rrect(6, 4, 142, 160, 8), asset_polygon({112, 3, 143, 3, 143, 34}));
  body(c, card, 0x6F7480, 0x4C505A);
  c.fill(asset_rrect(22, 22, 126, 96, 5), AssetPaint(asset_rgb(0xE9EBEF), asset_rgb(0xC9CCD3), 0, 22, 0, 96));
  c.fill(asset_rrect(34, 38, 114, 46, 3), asset_rgb(0x9096A2));
  c.fill(asset_rrect(34, 54, 96, 62, 3), asset_rgb(0x9096A2));
  c.fill(asset_rrect(34, 70, 104, 78, 3), asset_rgb(0x9096A2));
  // Eight contacts, 9 wide and 13.5 apart. The last ends at 125.5, in line with the label's right
  // edge at 126.
  for (int i = 0; i < 8; i++) c.fill(asset_rrect(22 + i * 13.5f, 120, 31 + i * 13.5f, 150, 2), asset_rgb(0xC9A646));
}

// An accessory pak with an empty cartridge slot, 176 x 224.
void pak(AssetCanvas& c) {
  body(c, asset_rrect(16, 40, 160, 216, 14), 0x5D626D, 0x3E424B);
  // Starts 10 units above the shell and is drawn over it, so the slot breaks the shell's top edge.
  // The darker opening and the contacts are then layered inside it.
  c.fill(asset_rrect(36, 30, 140, 70, 6), asset_rgb(0x2A2D33));
  c.fill(asset_rrect(44, 38, 132, 60, 3), asset_rgb(0x14161A));
  // Ten contacts, 4 wide and 8.2 apart, run from 50 to 127.8, within the opening's 44 to 132.
  for (int i = 0; i < 10; i++) c.fill(asset_rect(50 + i * 8.2f, 54, 54 + i * 8.2f, 60), asset_rgb(0x8F7A3A));
  c.fill(asset_rrect(40, 96, 136, 184, 8), asset_rgb(0x4A4E58));
  for (int i = 0; i < 4; i++) c.fill(asset_rrect(52, 110 + i * 18, 124, 118 + i * 18, 4), asset_rgb(0x363941));
  c.fill(asset_rrect(64, 196, 112, 208, 4), asset_rgb(0x2A2D33));
}

// A cartridge, 56 x 56; an empty slot is only its dashed outline.
void cartridge(AssetCanvas& c, int colour) {
  // Indexed by colour, 0 to 4. Entry 0 is a filler that is not read, since the empty slot returns
  // before the shell is painted.
  static const unsigned shells[5] = {0, 0xD64545, 0x3F74D6, 0xE2C03A, 0x45B062};
  AssetShape shell = asset_minus(asset_rrect(9, 4, 47, 52, 4), asset_polygon({38, 3, 48, 3, 48, 13}));
  if (colour == 0) {
    // The shell without a copy inset by 3 units, notch included, which leaves just a band along
    // the outline.
    AssetShape ring = asset_minus(shell, asset_minus(asset_rrect(12, 7, 44, 49, 2), asset_polygon({36, 6, 45, 6, 45, 15})));
    for (int i = 0; i < 7; i++) c.fill(asset_minus(ring, asset_rect(0, 6 + i * 7.0f, 56, 9 + i * 7.0f)), asset_rgb(0x8A909C));
    return;
  }
  // Clearing one bit takes 64 off each channel that has it, for the darker bottom: 0xD64545
  // becomes 0x960505.
  body(c, shell, shells[colour], shells[colour] & 0xBFBFBF);
  c.fill(asset_rrect(14, 14, 42, 38, 3), asset_rgb(0xF1F2F4));
  c.fill(asset_rect(18, 20, 38, 23), asset_rgb(shells[colour]));
  c.fill(asset_rect(18, 27, 32, 30), asset_rgb(0xA7ACB6));
  // Translucent black darkens the shell beneath, so one band suits all four colours.
  c.fill(asset_rect(14, 44, 42, 48), asset_rgb(0x000000, 0.3f));
}

// ---- marks -------------------------------------------------------------------------

// The console's name in the text font, one or two lines, 256 x 64.
void name_mark(AssetCanvas& c, const AssetFont& f, const char* first, const char* second) {
  const AssetColor ink = asset_rgb(0xF2F3F6);
  const AssetColor rule = asset_rgb(0xF2F3F6, 0.55f);
  if (!second) {
    // Shrinks in whole steps until the name fits 240 of the 256 units. At 12 it stops, and a name
    // still too long would run wider.
    float px = 40;
    while (px > 12 && asset_text_width(f, first, px) > 240) px -= 1;
    // text_centred takes the top of the line, so the start is 0.62 of the size above the middle:
    // 7.2 for size 40.
    c.text_centred(f, first, px, 128, 32 - px * 0.62f, ink, false);
    // Measured again at the final size, so the rule is exactly as wide as the name.
    c.fill(asset_rect(128 - asset_text_width(f, first, px) / 2, 58, 128 + asset_text_width(f, first, px) / 2, 60), rule);
    return;
  }
  // One size drives both lines, the second at 0.6 of it, so the longer line shrinks both. At 30
  // the rule lies at 38 to 40 and the second line starts at 44 with size 18, ending at 62 of 64.
  float px = 30;
  while (px > 10 && (asset_text_width(f, first, px) > 244 || asset_text_width(f, second, px * 0.6f) > 244)) px -= 1;
  c.text_centred(f, first, px, 128, 2, ink, false);
  c.fill(asset_rect(16, px + 8, 240, px + 10), rule);
  c.text_centred(f, second, px * 0.6f, 128, px + 14, ink, false);
}

// The mark of consoles without one of their own: a pad in a badge, 88 x 66.
void generic_mark(AssetCanvas& c) {
  // An alpha this low survives only in a 32-bit file; the 24-bit form would turn the whole plate
  // into the key.
  c.fill(asset_rrect(2, 2, 86, 64, 12), asset_rgb(0xF2F3F6, 0.16f));
  c.fill(asset_rrect_ring(2, 2, 86, 64, 12, 3), asset_rgb(0xF2F3F6, 0.8f));
  c.fill(asset_union(asset_rrect(18, 22, 70, 46, 12), asset_union(asset_circle(24, 42, 10), asset_circle(64, 42, 10))),
         asset_rgb(0xF2F3F6));
  c.fill(asset_cross(28, 34, 7, 5), asset_rgb(0x30333B));
  c.fill(asset_circle(58, 31, 3.5f), asset_rgb(0x30333B));
  c.fill(asset_circle(65, 37, 3.5f), asset_rgb(0x30333B));
}

void wordmark(AssetCanvas& c, const AssetFont& f, const char* name) {
  // The same shrinking as in name_mark, leaving 5 units free on each side of the 480.
  float px = 36;
  while (px > 10 && asset_text_width(f, name, px) > 470) px -= 1;
  c.text_centred(f, name, px, 240, 20 - px * 0.6f, asset_rgb(0xF2F3F6), false);
}

// ---- game --------------------------------------------------------------------------

// The cover, 360 x 500: the title in the game's pixel font over a night
// skyline with a perspective floor.
void cover(AssetCanvas& c, const AssetFont& pixel) {
  // Painted from back to front. The sun reaches down to 414, and the hills and the floor drawn
  // later hide everything below the horizon at 330, so moving it after them would show the full
  // disc.
  const float W = 360, H = 500, horizon = 330;
  c.fill(asset_rect(0, 0, W, horizon), AssetPaint(asset_rgb(0x0B0A24), asset_rgb(0x7A2A6E), 0, 0, 0, horizon));
  // Stars, placed by a fixed little generator so every build draws the same.
  unsigned seed = 0x5EED;
  for (int i = 0; i < 70; i++) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The shift
    // by 8 drops the low bits, which repeat quickly in this kind of generator.
    seed = seed * 1103515245u + 12345u;
    const float x = (float)((seed >> 8) % 360);
    seed = seed * 1103515245u + 12345u;
    const float y = (float)((seed >> 8) % 220);
    // The alpha cycles through 0.35, 0.6 and 0.85 for stars of different brightness.
    c.fill(asset_rect(x, y, x + 2, y + 2), asset_rgb(0xFFFFFF, 0.35f + (i % 3) * 0.25f));
  }
  // A striped setting sun.
  AssetShape sun = asset_circle(180, horizon - 8, 92);
  // Each pass wraps the sun in one more cut. The gaps start 11 units apart and are 4 + i high, so
  // they widen downwards: 270 to 274 first, 325 to 334 last.
  for (int i = 0; i < 6; i++) sun = asset_minus(sun, asset_rect(0, horizon - 60 + i * 11.0f, W, horizon - 56 + i * 11.0f + i));
  c.fill(sun, AssetPaint(asset_rgb(0xFFD25A), asset_rgb(0xFF4F7A), 0, horizon - 100, 0, horizon));
  // Two ridges of hills.
  c.fill(asset_polygon({0, horizon, 0, 262, 50, 236, 96, 268, 150, 226, 210, 270, 262, 240, 310, 262, 360, 232, 360, horizon}),
         asset_rgb(0x2A1446));
  c.fill(asset_polygon({0, horizon, 0, 292, 70, 276, 130, 300, 200, 282, 270, 302, 330, 284, 360, 292, 360, horizon}),
         asset_rgb(0x180B2E));
  // The floor: a grid running to the horizon.
  c.fill(asset_rect(0, horizon, W, H), AssetPaint(asset_rgb(0x12082A), asset_rgb(0x2B0F45), 0, horizon, 0, H));
  const AssetColor grid = asset_rgb(0x35E0FF, 0.75f);
  for (int i = -9; i <= 9; i++) c.fill(asset_capsule(180 + i * 14.0f, horizon, 180 + i * 70.0f, H + 4, 1.1f), grid);
  for (int k = 1; k <= 9; k++) {
    // Squaring t bunches the lines near the horizon: k = 1 lands at 332.1, k = 5 at 382.5 and k =
    // 9 at 500. The same t thickens them towards the viewer, up to 3.6 units.
    const float t = k / 9.0f, y = horizon + (H - horizon) * t * t;
    c.fill(asset_rect(0, y - 0.8f - t, W, y + 0.8f + t), grid);
  }
  c.fill(asset_rect(0, horizon - 1, W, horizon + 2), asset_rgb(0xFF7BD0));
  // The title.
  const AssetColor outline = asset_rgb(0x120620);
  c.text_centred(pixel, "ARCADE", 32, 180, 28, asset_rgb(0x9FF3FF), true, outline, 3);
  // The ramp is in canvas coordinates, not relative to the text, so moving this line means moving
  // 70 and 150 with it.
  c.text_centred(pixel, "VORN", 96, 180, 62, AssetPaint(asset_rgb(0xFFF27A), asset_rgb(0xFF8A2A), 0, 70, 0, 150), true,
                 outline, 5);
  c.text_centred(pixel, "MORVEX", 48, 180, 166, asset_rgb(0xFF6FB5), true, outline, 4);
  // Drawn last so that the frame lies over the sky, the grid and the title.
  c.fill(asset_rrect_ring(6, 6, W - 6, H - 6, 8, 3), asset_rgb(0xFFFFFF, 0.35f));
}

// The arcade menu's logo, 260 x 80 pixel art shown three times as large
// with nearest filtering.
void arcade_logo(AssetCanvas& c, const AssetFont& pixel) {
  const AssetColor outline = asset_rgb(0x1A0C00);
  c.fill(asset_rect(10, 70, 250, 73), asset_rgb(0xFFB02B));
  c.fill(asset_rect(30, 75, 230, 77), asset_rgb(0xFFB02B, 0.6f));
  // Crisp matters here: enlarged three times without smoothing, every half-covered edge pixel
  // would show as a grey 3 x 3 block.
  c.text_centred(pixel, "VORN", 64, 130, 2, AssetPaint(asset_rgb(0xFFF0A0), asset_rgb(0xFF7A1A), 0, 6, 0, 62), true,
                 outline, 3);
}

// ---- writing -----------------------------------------------------------------------

struct Job {
  const char* file;
  int w, h;
  int bits;  // 32 with alpha, 24 over the colour key, 0 PNG
  // Runs on a blank canvas of w x h. Some of these lambdas hold references to the fonts, so a job
  // must not outlive the call that built it.
  std::function<void(AssetCanvas&)> draw;
};

}  // namespace

// The file name is simply appended, so dir has to end in a slash.
bool mxu_asset_pictures_write(const std::string& dir, const AssetFonts& fonts) {
  const AssetFont& text = fonts.text;
  const AssetFont& pixel = fonts.pixel;
  // The shared pad picture has alpha (drawn without a colour key); the
  // console ones are 24-bit over magenta, which the loader keys out.
  std::vector<Job> jobs = {
      {"boxart.tga", 360, 500, 24, [&](AssetCanvas& c) { cover(c, pixel); }},
      {"arcade_vorn_logo.png", 260, 80, 0, [&](AssetCanvas& c) { arcade_logo(c, pixel); }},
      {"verdict_ok.tga", 64, 64, 32, [](AssetCanvas& c) { verdict(c, 0); }},
      {"verdict_warn.tga", 64, 64, 32, [](AssetCanvas& c) { verdict(c, 1); }},
      {"verdict_bad.tga", 64, 64, 32, [](AssetCanvas& c) { verdict(c, 2); }},
      {"verdict_none.tga", 64, 64, 32, [](AssetCanvas& c) { verdict(c, 3); }},
      {"pad.tga", kPadW, kPadH, 32, pad_generic},
      {"pad_analog.tga", kPadW, kPadH, 32, [](AssetCanvas& c) { pad_dual(c, true); }},
      {"pad_digital.tga", kPadW, kPadH, 32, [](AssetCanvas& c) { pad_dual(c, false); }},
      {"pad_n64.tga", kPadW, kPadH, 24, pad_three_prong},
      {"pad_genesis.tga", kPadW, kPadH, 24, pad_crescent},
      {"pad_gba.tga", kPadW, kPadH, 24, pad_landscape},
      {"pad_gb.tga", kPadW, kPadH, 24,
       [](AssetCanvas& c) { pad_portrait(c, 0xC9C8C2, 0xA9A8A2, 0x5E7A3A, 0x9BB25A, false); }},
      {"pad_gbc.tga", kPadW, kPadH, 24,
       [](AssetCanvas& c) { pad_portrait(c, 0x8E5FC2, 0x6B4399, 0x2D3A5E, 0x7A9AD0, true); }},
      {"pad_nes.tga", kPadW, kPadH, 24, pad_flat},
      {"pad_nds.tga", kPadW, kPadH, 24, pad_clamshell},
      {"brand_mark.tga", 88, 66, 32, generic_mark},
      {"brand_psx.tga", 256, 64, 32, [&](AssetCanvas& c) { name_mark(c, text, "PLAYSTATION", nullptr); }},
      {"brand_genesis.tga", 256, 64, 32, [&](AssetCanvas& c) { name_mark(c, text, "SEGA", "GENESIS"); }},
      {"brand_gb.tga", 256, 64, 32, [&](AssetCanvas& c) { name_mark(c, text, "GAME BOY", nullptr); }},
      {"brand_gbc.tga", 256, 64, 32, [&](AssetCanvas& c) { name_mark(c, text, "GAME BOY", "COLOR"); }},
      {"brand_nes.tga", 256, 64, 32,
       [&](AssetCanvas& c) { name_mark(c, text, "NINTENDO", "ENTERTAINMENT SYSTEM"); }},
      {"brand_nds.tga", 256, 64, 32, [&](AssetCanvas& c) { name_mark(c, text, "NINTENDO DS", nullptr); }},
      {"wordmark_n64.tga", 480, 40, 32, [&](AssetCanvas& c) { wordmark(c, text, "NINTENDO 64"); }},
      {"memcard.tga", 148, 164, 32, memcard},
      {"tpak_empty.tga", 176, 224, 32, pak},
      {"cart_empty.tga", 56, 56, 32, [](AssetCanvas& c) { cartridge(c, 0); }},
      {"cart_red.tga", 56, 56, 32, [](AssetCanvas& c) { cartridge(c, 1); }},
      {"cart_blue.tga", 56, 56, 32, [](AssetCanvas& c) { cartridge(c, 2); }},
      {"cart_yellow.tga", 56, 56, 32, [](AssetCanvas& c) { cartridge(c, 3); }},
      {"cart_green.tga", 56, 56, 32, [](AssetCanvas& c) { cartridge(c, 4); }},
  };
  bool ok = true;
  for (const Job& j : jobs) {
    // A new canvas for each job starts fully transparent, so nothing carries over, and what a
    // picture leaves undrawn ends up transparent or, at 24 bits, as the key.
    AssetCanvas c(j.w, j.h);
    j.draw(c);
    const std::string path = dir + j.file;
    // No key is passed, so the 24-bit files use the default magenta of write_tga.
    const bool wrote = j.bits == 0 ? c.write_png(path) : c.write_tga(path, j.bits);
    if (!wrote) fprintf(stderr, "mxu_asset_gen: cannot write %s\n", path.c_str());
    // One failure makes the result false but does not stop the loop, so the other pictures are
    // still written and each failed path is reported.
    ok = ok && wrote;
  }
  return ok;
}
