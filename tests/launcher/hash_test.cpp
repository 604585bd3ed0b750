// Digests against the standards' vectors and coreutils' sha256sum/sha1sum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/mxu_hash.h"

namespace {

// Checks the SHA-256, SHA-1 and CRC-32 code against fixed answers. The two helpers run a one-call
// digest and turn it into hex text, so results compare directly with printed digests. One test
// uses short known texts; the other uses generated bytes of chosen lengths and also feeds them
// piecewise through init, update and final, which must give the same digests as the single call.
std::string sha256_hex(const void* data, size_t size) {
  uint8_t d[32];
  char out[65];
  mxu_hash_sha256(data, size, d);
  mxu_hash_hex32(d, out);
  return out;
}

std::string sha1_hex(const void* data, size_t size) {
  uint8_t d[20];
  // Two digits for each of the 20 bytes and one place for the terminator, as 65 is for 32 bytes.
  char out[41];
  mxu_hash_sha1(data, size, d);
  mxu_hash_hex20(d, out);
  return out;
}

TEST(Hash, StandardVectors) {
  EXPECT_EQ(mxu_hash_crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(sha256_hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha1_hex("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha256_hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha1_hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The text is 56 bytes long. With the 0x80 byte and the 8-byte length it needs 65, one more than
  // a block holds, so the padding runs into a second block.
  EXPECT_EQ(sha256_hex(two, 56), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha1_hex(two, 56), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

// Lengths around the padding edges (55/56 bytes fill one block or spill
// into a second), bytes (i * 7 + 3) & 255; expected values from coreutils.
TEST(Hash, PaddingEdgesMatchCoreutils) {
  struct Row {
    size_t n;
    const char* sha256;
    const char* sha1;
    uint32_t crc;
  };
  // 119 and 120 repeat the edge one block later: 119 + 9 is 128, exactly two blocks, while 120 + 9
  // needs a third.
  const Row rows[] = {
      {1, "084fed08b978af4d7d196a7446a86b58009e636b611db16211b65a9aadff29c5", "9842926af7ca0a8cca12604f945414f07b01e13d", 0x4B0BBE37},
      {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b", "ddf57317ef34bfee3b6df83d359098930eb278bc", 0x30C94412},
      {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27", "a0d492bb0fc889d0eca3bc137066ab6f4f74f369", 0xCB5E10B8},
      {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055", "c55856749bef509bdfe6bfebfc7bf4e793e82132", 0xB7350C2A},
      {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241", "bede92be29c3874e1b54ddc77988d606fc857a8e", 0xCBD9ECF0},
      {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e", "504e27376a6e0f0dba8295b85cb25dc4dfa17d23", 0xFD968703},
      {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5", "82134b02fb3f702491be9bed581eeab59334acb2", 0x3A47AD39},
      {1000, "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371", "4231a8a50a10fa9758db8ec71fdef855b751048a", 0x17BC2A46},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> v(r.n);
    // The cast keeps the low 8 bits: i = 36 gives 255, and i = 37 gives 262, stored as 6.
    for (size_t i = 0; i < r.n; i++) v[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(sha256_hex(v.data(), v.size()), r.sha256) << r.n;
    EXPECT_EQ(sha1_hex(v.data(), v.size()), r.sha1) << r.n;
    EXPECT_EQ(mxu_hash_crc32(v.data(), v.size()), r.crc) << r.n;

    // Fed in uneven pieces, the streaming form gives the same digest.
    MxuSha256 s;
    MxuSha1 s1;
    mxu_hash_sha256_init(&s);
    mxu_hash_sha1_init(&s1);
    // The pieces run 1, 4, 13, 40, 50, 9 and so on. The + 1 keeps a step from ever being 0, which
    // would hang the loop. Position moves by the old step before the new one is worked out. The
    // piece from 58 to 108 crosses the block edge at 64.
    for (size_t at = 0, step = 1; at < r.n; at += step, step = step * 3 % 71 + 1) {
      // Cuts the last piece to what is left: with 55 bytes, the step of 40 at position 18 takes
      // only 37.
      const size_t take = std::min(step, r.n - at);
      mxu_hash_sha256_update(&s, v.data() + at, take);
      mxu_hash_sha1_update(&s1, v.data() + at, take);
    }
    uint8_t d[32], d1[20];
    char hex[65], hex1[41];
    mxu_hash_sha256_final(&s, d);
    mxu_hash_sha1_final(&s1, d1);
    mxu_hash_hex32(d, hex);
    mxu_hash_hex20(d1, hex1);
    EXPECT_EQ(std::string(hex), r.sha256) << r.n;
    EXPECT_EQ(std::string(hex1), r.sha1) << r.n;
  }
}

}  // namespace
