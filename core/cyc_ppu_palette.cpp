// PPU palette corruption at alignment 2, and the 512-colour table built from
// a model of the NTSC video signal.
#include <cmath>

#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"

// The corruption mixes palette entries the way the palette RAM's bit lines
// do when the address leaves the palette while it is being read. Every new
// value is computed from the entries as they were before the call.
void cyc_ppu_palette_quirk(u32 type) {
  if (g_cyc_hw.align != 2) return;
  CycPpu& ppu = g_cyc_ppu;
  u8* const out = ppu.palette;
  u8 P[16];
  // Snapshot the lower half, because the cases below write entries that later expressions in the
  // same case still need in their old state. Entries 16 to 31 are not mixed; they just pass
  // through the mask at the end.
  for (u32 i = 0; i < 16; i++) P[i] = out[i];
  const u32 e = ppu.v & 0x0F;
  const u8 D = P[3] & (P[2] | P[1]);
  const u8 E = P[7] & (P[6] | P[5]);
  const u8 F = P[11] & (P[10] | P[9]);
  const u8 G = P[5] & (P[7] | P[6]);
  switch (type & 3) {
    case 0: {
      // A bitwise majority vote of the row's first entry, the addressed entry and entry 0. With A
      // = 0x0F, B = 0x30 and P[0] = 0x21, A & B is 0 and 0x3F & 0x21 gives 0x21. When e is a
      // multiple of four, A equals B and the entry keeps its value.
      const u8 A = P[ppu.v & 0x0C], B = P[e];
      out[e] = (A & B) | (P[0] & (A | B));
      break;
    }
    case 1: {
      const u8 X = P[13];
      const u8 J = P[7] & (P[6] | X);
      // In each type, an e whose low two bits equal the type changes nothing: here 1, 5, 9 and 13
      // fall to the default. Types 2 and 3 follow the same pattern with their own columns.
      switch (e) {
        case 0: out[12] = X; out[0] = P[0] | (P[1] & X); out[4] = P[5]; out[8] = P[9]; break;
        case 2: out[14] = out[15] = X; out[2] = P[3] & (P[2] | X); out[3] = D; out[6] = E; out[10] = F; break;
        case 3: out[15] = X; out[3] = (P[1] | X) & P[3]; break;
        case 4: out[0] = P[1]; out[12] = X; out[4] = P[4] | (P[5] & X); out[8] = P[9]; break;
        case 6: out[2] = D; out[6] = (P[7] | P[6]) & X; out[7] = G; out[14] = out[15] = X; out[10] = F; break;
        case 7: out[15] = X; out[7] = (P[5] | X) & P[7]; break;
        case 8: out[0] = P[1]; out[4] = P[5]; out[12] = X; out[8] = P[8] | (P[9] & X); break;
        case 10: out[2] = D; out[14] = out[15] = X; out[6] = J; out[10] = P[10] & (P[11] | X); out[11] = F; break;
        case 11: out[15] = X; out[11] = (P[9] | X) & P[11]; break;
        case 12: out[0] = P[1]; out[4] = P[5]; out[8] = P[9]; out[12] = X; break;
        case 14: out[2] = D; out[6] = J; out[14] = out[15] = X; out[10] = F; break;
        case 15: out[15] = X; break;
        default: break;
      }
      break;
    }
    case 2: {
      const u8 Y = P[14];
      const u8 K = P[7] & (P[6] | Y);
      switch (e) {
        case 0: out[12] = Y; out[0] = P[0] | (P[2] & Y); out[4] = P[6]; out[8] = P[10]; break;
        case 1:
          // ORing 0x3C into the mask lets bits 2 to 5 of P[3] through unconditionally, so just
          // bits 0 and 1 can be lost here. The other constants in these masks protect bits in the
          // same way.
          out[13] = out[15] = Y; out[1] = Y | D; out[3] = P[3] & (P[2] | Y | 0x3C); out[5] = G;
          out[9] = P[9] & (P[11] | P[10]);
          break;
        case 3: out[15] = Y; out[3] = P[3] & (P[2] | Y); break;
        case 4: out[0] = P[2]; out[12] = Y; out[4] = P[4] | (P[6] & Y); out[8] = P[10]; break;
        case 5: out[1] = D; out[13] = out[15] = Y; out[5] = P[5] & (P[6] | Y); out[7] = K; break;
        case 7: out[7] = K; break;
        case 8: out[0] = P[2]; out[4] = P[6]; out[12] = Y; out[8] = P[8] | (P[10] & Y); break;
        case 9:
          out[1] = D; out[5] = E; out[13] = out[15] = Y; out[9] = P[9] & (P[10] | Y | 0x01);
          out[11] = P[11] & (P[10] | Y | 0x31);
          break;
        case 11: out[15] = Y; out[11] = P[11] & (P[10] | Y); break;
        case 12: out[0] = P[2]; out[4] = P[6]; out[8] = P[10]; out[12] = Y; break;
        case 13: out[1] = D; out[5] = E; out[9] = F; out[13] = out[15] = Y; break;
        case 15: out[15] = Y; break;
        default: break;
      }
      break;
    }
    default: {
      const u8 Z = P[15];
      // A bit of L is clear only where Z has it and entries 1 to 3 all lack it. With Z = 0x30,
      // P[1] = 0x10 and P[2] = P[3] = 0, L lacks bit 5 alone.
      const u8 L = (u8)(~Z | P[1] | P[2] | P[3]);
      const u8 O = (u8)(~P[12] | P[11] | Z);
      switch (e) {
        case 0:
          out[12] = Z; out[0] = P[3] | (Z & P[0]); out[4] = P[4] & P[7];
          out[8] = P[8] & (P[9] | P[10] | P[11] | Z | 0x22);
          break;
        case 1: out[13] = Z; out[1] = P[3] & (Z | P[1]); out[5] = P[7]; out[9] = P[11]; break;
        case 2:
        case 14: out[2] = P[3]; out[6] = P[7]; out[10] = P[11]; out[14] = Z; break;
        case 4: out[0] = P[0] & (L | 0x07); out[4] = P[4] & (Z | P[7]); out[8] = P[8] & O; out[12] = P[12] | (Z & P[7]); break;
        case 5: out[1] = P[3]; out[13] = Z; out[5] = P[7] & (Z | P[5]); out[9] = P[11]; break;
        case 6: out[2] = P[3]; out[14] = Z; out[6] = P[7] & (Z | P[6]); out[10] = P[11]; break;
        case 8: out[0] = P[0] & (L | 0x23); out[4] = P[7]; out[8] = P[8] & O; out[12] = P[12] | (Z & P[11]); break;
        case 9: out[1] = P[3]; out[5] = P[7]; out[13] = Z; out[9] = P[11] & (Z | P[9]); break;
        case 10: out[2] = P[3]; out[6] = P[7]; out[14] = Z; out[10] = P[11] & (Z | P[10]); break;
        case 12: out[12] = Z; out[0] = P[0] & (L | 0x37); out[4] = P[7]; out[8] = P[8] & (P[11] | 0x2F); break;
        case 13: out[1] = P[3]; out[5] = P[7]; out[9] = P[11]; out[13] = Z; break;
        default: break;
      }
      break;
    }
  }
  for (u32 i = 0; i < 32; i++) out[i] &= 0x3F;
}

// Clamps to 0..1 before scaling, since the decoded signal can leave that range, then rounds to
// nearest: 0.5 gives 128.
static u32 channel(double x) {
  if (x <= 0.0) return 0;
  if (x >= 1.0) return 255;
  return (u32)(x * 255.0 + 0.5);
}

void cyc_ppu_build_palette() {
  static const double kLow[4] = {0.35, 0.518, 0.962, 1.55};
  static const double kHigh[4] = {1.094, 1.506, 1.962, 1.962};
  const double pi = 3.14159265358979323846;
  for (u32 i = 0; i < 512; i++) {
    // The index is laid out as cyc_ppu_pixel builds it: hue in bits 0 to 3, level in 4 and 5,
    // emphasis in 6 to 8. Entry 90 is hue 10, level 1, emphasis 1.
    const u32 hue = i & 15, level = (i >> 4) & 3, emph = i >> 6;
    double lo = kLow[level], hi = kHigh[level];
    if (hue >= 14) {
      lo = hi = 0.518;
    } else if (hue == 0) {
      lo = hi;
    } else if (hue == 13) {
      hi = lo;
    }
    double y = 0.0, u = 0.0, v = 0.0;
    for (u32 j = 0; j < 12; j++) {
      // One colour cycle is twelve samples of a square wave, and the hue shifts its phase: hue 1
      // is high for j = 0 to 4 and 11, hue 7 for j = 5 to 10. Hues with lo equal to hi stay flat
      // and so come out grey.
      double s = ((hue + j) % 12 < 6) ? hi : lo;
      // Each emphasis bit dims its own half cycle: bit 0 covers j = 0 to 5, bit 1 covers 8 to 11
      // and 0 to 1, bit 2 covers 4 to 9. A sample covered by two bits is still scaled once.
      if (((emph & 1) && j % 12 < 6) || ((emph & 2) && (j + 4) % 12 < 6) ||
          ((emph & 4) && (j + 8) % 12 < 6))
        s *= 0.746;
      // Maps 0.518 to 0 and 1.962 to 1, so level 0's low voltage of 0.35 becomes negative.
      const double sn = (s - 0.518) / 1.444;
      const double angle = ((double)j - 0.5) * pi / 6.0;
      y += sn;
      u += std::cos(angle) * sn;
      v -= std::sin(angle) * sn;
    }
    // Brightness is the mean of twelve samples. The colour sums are divided by 6 because a sine
    // multiplied by itself averages one half over a full cycle.
    y /= 12.0;
    u /= 6.0;
    v /= 6.0;
    const u32 r = channel(y + 1.14 * v);
    const u32 g = channel(y - 0.395 * u - 0.581 * v);
    const u32 b = channel(y + 2.032 * u);
    g_cyc_palette_rgba[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}
