// libFuzzer target for the IPS/IPS32 and BPS appliers. Input: a mode byte,
// two bytes of source length, the source, then the patch. Mode 2 rewrites
// the BPS footer's source and patch CRCs so the fuzzer reaches the actions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_patch.h"

static void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Valid outputs up to the real limit only cost time here.
  g_mxu_patch_output_limit = uint64_t(1) << 20;
  if (size < 3) return 0;
  int mode = data[0] % 3;
  size_t src_size = ((size_t)data[1] << 8 | data[2]) % 4097;
  data += 3;
  size -= 3;
  if (src_size > size) src_size = size;
  std::vector<uint8_t> src(data, data + src_size);
  std::vector<uint8_t> patch(data + src_size, data + size);
  const std::vector<uint8_t> src_copy = src;

  uint8_t* out = nullptr;
  size_t out_size = 0;
  bool ok;
  if (mode == 0) {
    ok = mxu_patch_apply_ips(src.data(), src.size(), patch.data(), patch.size(), &out, &out_size);
  } else {
    if (mode == 2 && patch.size() > 18) {
      memcpy(patch.data(), "BPS1", 4);
      size_t footer = patch.size() - 12;
      put_le32(patch.data() + footer, mxu_hash_crc32(src.data(), src.size()));
      put_le32(patch.data() + footer + 8, mxu_hash_crc32(patch.data(), patch.size() - 4));
    }
    ok = mxu_patch_apply_bps(src.data(), src.size(), patch.data(), patch.size(), &out, &out_size);
  }
  if (ok) {
    if (out_size > g_mxu_patch_output_limit) abort();
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < out_size; i += 4096) sink ^= out[i];
    (void)sink;
  } else if (out) {
    abort();  // a refusal hands back nothing
  }
  if (src != src_copy) abort();  // the source is never changed
  std::free(out);
  return 0;
}
