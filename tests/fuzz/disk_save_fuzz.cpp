// libFuzzer target for the start-up load of disk saves: any bytes as a
// ".fdssave" file or as an IPS file are refused or put back over a small
// two-sided disk set, never read out of bounds (checked under ASan, UBSan).
//
// Input: byte 0 bit 0 picks the reader (0 disk save, 1 IPS import); the
// rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/fds/cyc_fds_save.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<u8> image =
      fm::headered({fm::side(fm::demo_blocks(), false), fm::side(fm::program_blocks({0xEA, 0xEA}, 1), false)});
  static const std::string path = "/tmp/cyc_disk_save_fuzz." + std::to_string(getpid());
  if (size < 1) return 0;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  CycFdsOptions o = {};
  o.boot_side = -1;
  if (!cyc_fds_load_image(image.data(), image.size(), &o)) abort();
  const bool ips = data[0] & 1;
  cyc_fds_disksave_load(ips ? nullptr : path.c_str(), ips ? path.c_str() : nullptr, nullptr, image.data(),
                        image.size(), &o);
  // The sides stay usable whatever was put back.
  for (u32 s = 0; s < g_fds_side_count; s++)
    if (!g_fds_sides[s].live || g_fds_sides[s].live_length == 0) abort();
  unlink(path.c_str());
  return 0;
}
