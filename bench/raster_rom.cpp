// Writes the raster benchmark cartridge (bench/raster_rom.h):
//   bench_raster_rom OUT.nes
#include <cstdio>

#include "bench/raster_rom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_raster_rom OUT.nes\n");
    return 2;
  }
  const std::vector<u8> img = raster_rom::image();
  // Checked before fopen, whose "wb" mode would empty an existing output file.
  if (img.empty()) {
    fprintf(stderr, "the raster program does not assemble\n");
    return 1;
  }
  FILE* f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  const bool ok = fwrite(img.data(), 1, img.size(), f) == img.size();
  // Closing runs first, even after a short write, and a failure to flush the buffered bytes also
  // fails the run.
  if (fclose(f) != 0 || !ok) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
