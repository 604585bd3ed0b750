// Writes the picture of one frame of a ROM to a PNG, so that it can be
// looked at: ppu_shot ROM FRAMES OUT.png [--ram] [--align N] [--start F]
//   --ram          give the cartridge 8 KB of PRG RAM (ROMs reporting at $6000)
//   --align N      CPU/PPU alignment at power-on (0..3)
//   --start F      hold Start on pad 1 during frames F..F+4
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

// Loads a ROM into memory, runs the emulated machine for the requested number of frames without
// pacing, and converts the picture left by the last one from palette indices to RGBA bytes for the
// PNG. The machine's state lives in globals shared with the core, so the cartridge is loaded
// first, then power-on, CPU reset and view setup follow before any frame runs. Bad arguments and
// failed loads or writes end with exit code 2.
static std::vector<unsigned char> read_all(const char* path) {
  std::vector<unsigned char> data;
  FILE* f = fopen(path, "rb");
  if (!f) return data;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s ROM FRAMES OUT.png [--ram] [--align N] [--start F]\n", argv[0]);
    return 2;
  }
  const char* rom = argv[1];
  const long frames = strtol(argv[2], nullptr, 10);
  const char* out = argv[3];
  bool ram = false;
  unsigned align = 0;
  long start_at = -1;
  for (int i = 4; i < argc; i++) {
    if (!strcmp(argv[i], "--ram")) {
      ram = true;
    } else if (!strcmp(argv[i], "--align") && i + 1 < argc) {
      // The mask wraps larger values into 0..3, so 5 becomes 1.
      align = (unsigned)strtoul(argv[++i], nullptr, 10) & 3;
    } else if (!strcmp(argv[i], "--start") && i + 1 < argc) {
      start_at = strtol(argv[++i], nullptr, 10);
    } else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (frames < 1 || frames > 1000000) {
    fprintf(stderr, "FRAMES must be 1..1000000\n");
    return 2;
  }
  std::vector<unsigned char> image = read_all(rom);
  // An unopenable file arrives here as an empty vector; the check also keeps the write to byte 8
  // in bounds.
  if (image.size() < 16) {
    fprintf(stderr, "cannot read %s\n", rom);
    return 2;
  }
  // Changes only the copy in memory; the ROM file stays as it was.
  if (ram) image[8] = 1;
  if (!cyc_machine_load_cart(image.data(), image.size())) {
    fprintf(stderr, "cannot load %s\n", rom);
    return 2;
  }
  cyc_machine_power_on(align);
  // Clearing must precede the two reset flags, or it would wipe them.
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();

  const auto t0 = std::chrono::steady_clock::now();
  for (long f = 0; f < frames; f++) {
    // Rewritten every frame so the button is released again: F = 10 holds it for frames 10 to 14,
    // counted from 0.
    g_cyc_apu.buttons[0] = (start_at >= 0 && f >= start_at && f < start_at + 5) ? 0x10 : 0;
    cyc_run_frame();
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::vector<unsigned char> rgba(CYC_PIC_W * CYC_PIC_H * 4);
  for (u32 i = 0; i < CYC_PIC_W * CYC_PIC_H; i++) {
    // The mask keeps the index within 512 entries; a colour of 0xFF102030 is stored as bytes 10 20
    // 30 FF.
    const u32 c = g_cyc_palette_rgba[g_cyc_picture[i] & 0x1FF];  // 0xFFRRGGBB
    rgba[i * 4 + 0] = (c >> 16) & 0xFF;
    rgba[i * 4 + 1] = (c >> 8) & 0xFF;
    rgba[i * 4 + 2] = c & 0xFF;
    rgba[i * 4 + 3] = 0xFF;
  }
  if (!stbi_write_png(out, CYC_PIC_W, CYC_PIC_H, 4, rgba.data(), CYC_PIC_W * 4)) {
    fprintf(stderr, "cannot write %s\n", out);
    return 2;
  }
  printf("%ld frames in %.3f s (%.1f frames/s)\n", frames, secs, secs > 0 ? frames / secs : 0.0);
  return 0;
}
