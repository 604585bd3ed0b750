// The pure geometry of the picture's surroundings, shared by the runtime's
// window and the launcher's arcade drawing: the aspect box, the fitted
// picture with its frame border, the decorated frame's quads and the
// filter overlay's dark bands. No SDL, no ImGui.
#pragma once

#include "core/cyc_types.h"

struct CycRect {
  i32 x, y, w, h;
};

struct CycFrameGeometry {
  CycRect outer;
  CycRect inner;
  i32 thickness;
};

struct CycPoint {
  i32 x, y;
};

struct CycQuad {
  CycPoint p[4];  // clockwise from the outer-left corner of the side
  u32 color;      // 0xRRGGBB
};

enum { CYC_QUAD_MAX = 32 };

struct CycQuadList {
  CycQuad quad[CYC_QUAD_MAX];
  i32 count;
};

// The aspect box fitted into the drawable, its border thickness and inner
// rect; all zero unless the four sizes are positive. Frame modes 2..4 widen
// a non-zero border by h / 29.
void cyc_present_frame_border(CycFrameGeometry* out, int drawable_w, int drawable_h, int aspect_w, int aspect_h,
                              int frame_mode);

// Appends four quads (top, right, bottom, left) between the two rects.
void cyc_present_add_frame_sides(CycQuadList* list, CycRect outer, CycRect inner, const u32 colors[4]);

// The decorated frame of FrameMode 2..4 (empty list otherwise or when thin).
void cyc_present_build_frame(CycQuadList* list, const CycFrameGeometry* g, int frame_mode, u32 frame_color);

// The aspect box (w, h) of DisplayAspect for an output of ow x oh.
void cyc_present_aspect_box(int display_aspect, int ow, int oh, int* aw, int* ah);

// Alpha of the filter's dark lines for an intensity (0 draws nothing).
int cyc_present_filter_alpha(int intensity);

enum { CYC_FILTER_BANDS_MAX = 494 };
// The dark lines of the grid (filter 1: 255 columns, then 239 rows, one
// pixel wide) or of the scanlines (2 and 3: a band at the foot of each of
// the 240 lines) over a w x h picture at (0, 0); none for other filters.
// The callers decide the smallest sizes. Returns the count.
int cyc_present_filter_bands(int filter, int w, int h, CycRect out[CYC_FILTER_BANDS_MAX]);
