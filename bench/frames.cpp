// Frame-rate benchmark: loads a ROM, powers on, and runs the whole machine
// (CPU, PPU dot by dot, APU, board) for a fixed number of frames with no
// input and no output, then prints frames per second.
//   bench_frames [ROM] [FRAMES]   (default: AccuracyCoin menu, 3000 frames)
// CYC_BENCH_IN_STEP=1 keeps the PPU in step with the CPU (the cost of a
// board that cannot run it deferred); CYC_BENCH_SOUND=RATE makes sound at
// that rate, as the window does (the samples are dropped); CYC_BENCH_PAL=1
// runs the PAL console; CYC_BENCH_FDS_BIOS=FILE takes ROM as a disk image
// for the disk system with that BIOS; CYC_BENCH_ALIGN=N powers on at CPU/PPU
// alignment N; CYC_BENCH_DIGEST=1 prints a digest of every frame's state,
// picture and samples (a guard that a speed change left the model as it was).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_hash.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_machine.h"
#include "core/fds/cyc_fds.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

static std::vector<u8> read_file(const std::string& path) {
  std::vector<u8> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  u8 buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

static double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Folds a frame's whole visible state into h: the hashes the headless runner
// prints, the CPU, PPU and APU records, the board block and the samples made
// since the last frame (which it then drops).
static u64 frame_digest(u64 h) {
  h = cyc_state_mix(h, cyc_state_hash_memory());
  h = cyc_state_mix(h, cyc_state_hash_hw());
  h = cyc_state_poly_bytes(h, reinterpret_cast<const u8*>(&g_cyc_cpu), sizeof g_cyc_cpu);
  h = cyc_state_poly_bytes(h, reinterpret_cast<const u8*>(&g_cyc_ppu), sizeof g_cyc_ppu);
  h = cyc_state_poly_bytes(h, reinterpret_cast<const u8*>(&g_cyc_apu), sizeof g_cyc_apu);
  h = cyc_state_poly_bytes(h, &g_cyc_cart.shift, CYC_BOARD_BLOCK_SIZE);
  h = cyc_state_poly_bytes(h, g_cyc_pixel_info, sizeof g_cyc_pixel_info);
  while (g_cyc_audio_ring_read != g_cyc_audio_ring_write) {
    h = cyc_state_poly(h, (u16)g_cyc_audio_ring[g_cyc_audio_ring_read & CYC_AUDIO_RING_MASK]);
    g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK;
  }
  return h;
}

int main(int argc, char** argv) {
  const char* env = getenv("NES_TESTROMS");
  const std::string dir = env && *env ? env : NES_TESTROMS_DEFAULT;
  const std::string rom = argc > 1 && *argv[1] ? argv[1] : dir + "/accuracycoin/AccuracyCoin.nes";
  const long frames = argc > 2 ? atol(argv[2]) : 3000;
  if (frames <= 0) {
    fprintf(stderr, "frame count must be positive\n");
    return 2;
  }
  const std::vector<u8> img = read_file(rom);
  // A disk image goes in the drive, with the BIOS named by CYC_BENCH_FDS_BIOS.
  const char* bios_path = getenv("CYC_BENCH_FDS_BIOS");
  bool loaded;
  if (bios_path && *bios_path) {
    const std::vector<u8> bios = read_file(bios_path);
    CycFdsOptions o = {};
    loaded = bios.size() == 8192 && cyc_fds_load_image(img.data(), img.size(), &o) && cyc_fds_cart_load(bios.data());
  } else {
    loaded = !img.empty() && cyc_machine_load_cart(img.data(), img.size());
  }
  if (!loaded) {
    fprintf(stderr, "cannot load %s\n", rom.c_str());
    return 2;
  }
  const char* region = getenv("CYC_BENCH_PAL");
  g_cyc_region_setting = region && *region == '1' ? 1 : 0;
  const char* in_step = getenv("CYC_BENCH_IN_STEP");
  g_cyc_ppu_no_lazy = in_step && *in_step == '1';
  const char* align = getenv("CYC_BENCH_ALIGN");
  cyc_machine_power_on(align && *align ? (u32)atoi(align) & 3 : 0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  const char* sound = getenv("CYC_BENCH_SOUND");
  if (sound && atoi(sound) > 0) cyc_apu_set_output(1, atoi(sound));

  // Processor time as well as wall time: on a shared machine the wall clock
  // counts other programs' turns.
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_seconds();
  const char* digest_env = getenv("CYC_BENCH_DIGEST");
  const bool digest = digest_env && *digest_env == '1';
  u64 h = 0;
  for (long f = 0; f < frames; f++) {
    cyc_run_frame();
    if (digest) h = frame_digest(h);
  }
  const double c = cpu_seconds() - c0;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  printf("%s: %ld frames, %.3f s processor time: %.0f frames/s (%.1fx real time); wall %.3f s: %.0f frames/s\n",
         rom.c_str(), frames, c, frames / c, frames / c / 60.0988, s, frames / s);
  if (digest) printf("digest: %016llx\n", (unsigned long long)h);
  // How much of the PPU's work ran deferred, in catch-up stretches.
  printf("deferred PPU phases: %.1f%%\n", 100.0 * (double)g_cyc_ppu_owed_total / ((double)frames * 341 * (cyc_ppu_pre_line() + 1) * 2));
  // And how much of that the steady runs took (the rest ran dot by dot).
  printf("steady PPU dots of those: %.1f%%\n",
         g_cyc_ppu_owed_total ? 100.0 * (double)g_cyc_ppu_steady_total * 2 / (double)g_cyc_ppu_owed_total : 0.0);
  return 0;
}
