// libFuzzer target for the disk image probe and load: any file with any
// options either is refused or becomes a disk set whose tracks, state
// section and put-back behave (checked under ASan and UBSan).
//
// Input: byte 0 picks the options (profile, CRC mode, QD, boot side); the
// rest is the image file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/fds/cyc_fds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CycFdsOptions o = {};
  o.profile = data[0] % 3;
  o.crc_mode = (data[0] >> 2) & 1;
  o.qd = (data[0] >> 3) & 1;
  o.boot_side = (data[0] >> 4) & 1 ? 0 : -1;
  const uint8_t* file = data + 1;
  const size_t n = size - 1;
  CycFdsProbe p;
  const bool probed = cyc_fds_image_probe(file, n, o.qd ? 3 : 0, &p);
  if (probed) {
    // Measuring and writing agree for every side.
    std::vector<u8> track;
    for (u32 s = 0; s < p.side_count && s < 4; s++) {
      const u64 len = cyc_fds_side_expand(&p, s, o.profile != 0, o.crc_mode == 1, nullptr, 0);
      track.assign(len, 0);
      if (cyc_fds_side_expand(&p, s, o.profile != 0, o.crc_mode == 1, track.data(), len) != len) abort();
    }
  }
  // Big side counts expand to a lot of memory; the probe alone covers them.
  if (!probed || p.side_count > 8) return 0;
  if (!cyc_fds_load_image(file, n, &o)) abort();
  std::vector<u8> st(cyc_fds_state_save(nullptr, 0));
  cyc_fds_state_save(st.data(), st.size());
  if (!cyc_fds_state_load(st.data(), st.size(), true)) abort();
  g_cyc_cart.fds_drive.motor_on = 0;
  g_cyc_cart.fds_drive.position = 70000;
  if (n > 0 && !cyc_fds_side_replace(0, file, (u32)(n < 70000 ? n : 70000))) abort();
  if (g_fds_current_side == 0 && g_cyc_cart.fds_drive.position >= g_fds_sides[0].live_length) abort();
  return 0;
}
