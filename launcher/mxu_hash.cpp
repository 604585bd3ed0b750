// SHA-256 and SHA-1 as the published standards define them; CRC-32 is the
// cartridge loader's, so one table serves both.
#include "launcher/mxu_hash.h"

#include <cstring>

#include "core/cart/cyc_cart.h"

namespace {

// Computes digests over data that may arrive in pieces. A context keeps the running state words, a
// partial 64-byte block and the byte count; each update goes through feed, which passes full
// blocks to the digest's block function, and final calls pad to close the message before writing
// the state words out big-endian. SHA-256 and SHA-1 share feed and pad through template
// parameters. Init must run before the first update, and again before a context is used for
// another message, because final does not reset it.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// As with rotr, n must lie in 1..31: a count of 0 would make the opposite shift 32 bits wide,
// which is undefined for a 32-bit value.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t load_be32(const uint8_t* p) {
  // The bytes are widened to uint32_t before shifting, since a byte promoted to int and shifted by
  // 24 could reach the sign bit. Bytes 61 62 63 80 give 0x61626380 on a host of any endianness.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The buffering and padding both digests share: 64-byte blocks, a 0x80
// byte, zeros, and the bit length big-endian in the last eight bytes.
template <class Ctx, void (*Block)(Ctx*, const uint8_t*)>
void feed(Ctx* ctx, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The fill level of buf is derived from length rather than stored, so it has to be read before
  // length grows.
  size_t used = size_t(ctx->length % 64);
  ctx->length += size;
  if (used) {
    // Tops up the partial block first. With 60 bytes waiting and 10 arriving, take is 4, the block
    // is hashed and the other 6 bytes end up at the start of buf.
    const size_t take = size < 64 - used ? size : 64 - used;
    memcpy(ctx->buf + used, p, take);
    p += take;
    size -= take;
    // The block is still short, so the bytes wait in buf for the next update or for pad.
    if (used + take < 64) return;
    Block(ctx, ctx->buf);
  }
  // Whole blocks are hashed straight from the caller's memory without passing through buf.
  for (; size >= 64; p += 64, size -= 64) Block(ctx, p);
  // At this point buf holds nothing pending and size is below 64, so the tail goes to offset 0.
  if (size) memcpy(ctx->buf, p, size);
}

template <class Ctx, void (*Block)(Ctx*, const uint8_t*)>
void pad(Ctx* ctx) {
  const uint64_t bits = ctx->length * 8;
  size_t used = size_t(ctx->length % 64);
  // There is always room for this byte, because a full block is hashed at once and used is at most
  // 63 here.
  ctx->buf[used++] = 0x80;
  // The length needs bytes 56..63. A 55-byte tail leaves used at 56 and fits in one block; a
  // 56-byte tail leaves it at 57, so this block is zero-filled and hashed and the length goes into
  // a second one.
  if (used > 56) {
    memset(ctx->buf + used, 0, 64 - used);
    Block(ctx, ctx->buf);
    used = 0;
  }
  memset(ctx->buf + used, 0, 56 - used);
  store_be32(ctx->buf + 56, uint32_t(bits >> 32));
  store_be32(ctx->buf + 60, uint32_t(bits));
  Block(ctx, ctx->buf);
}

void hex(const uint8_t* digest, size_t n, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < n; i++) {
    // High nibble first, so byte 0x0a becomes "0a". The caller's buffer needs 2 * n + 1 bytes.
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  out[2 * n] = 0;
}

}  // namespace

uint32_t mxu_hash_crc32(const void* data, size_t size) {
  return cyc_cart_crc32(0, static_cast<const uint8_t*>(data), size);
}

void mxu_hash_sha256_block(MxuSha256* ctx, const uint8_t block[64]) {
  uint32_t w[64];
  for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
  // Stretches the 16 message words to one per round. Sums here and in the rounds wrap modulo 2^32,
  // which the algorithm relies on.
  for (int i = 16; i < 64; i++) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3];
  uint32_t e = ctx->h[4], f = ctx->h[5], g = ctx->h[6], h = ctx->h[7];
  for (int i = 0; i < 64; i++) {
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The registers shift from h back to a so that each takes its neighbour's old value; t1 and t2
    // are computed beforehand from the unshifted set.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adds the rounds' result to the previous state instead of replacing it, which chains each block
  // to those before it.
  ctx->h[0] += a;
  ctx->h[1] += b;
  ctx->h[2] += c;
  ctx->h[3] += d;
  ctx->h[4] += e;
  ctx->h[5] += f;
  ctx->h[6] += g;
  ctx->h[7] += h;
}

void mxu_hash_sha1_block(MxuSha1* ctx, const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 80; i++) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3], e = ctx->h[4];
  for (int i = 0; i < 80; i++) {
    uint32_t f, k;
    // The 80 rounds run in four stages of 20, each with its own mixing function and constant; the
    // second and fourth share the function but not the constant.
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    const uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  }
  ctx->h[0] += a;
  ctx->h[1] += b;
  ctx->h[2] += c;
  ctx->h[3] += d;
  ctx->h[4] += e;
}

void mxu_hash_sha256_init(MxuSha256* ctx) {
  static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memcpy(ctx->h, kInit, sizeof kInit);
  ctx->length = 0;
}

void mxu_hash_sha256_update(MxuSha256* ctx, const void* data, size_t size) {
  feed<MxuSha256, mxu_hash_sha256_block>(ctx, data, size);
}

void mxu_hash_sha256_final(MxuSha256* ctx, uint8_t out[32]) {
  pad<MxuSha256, mxu_hash_sha256_block>(ctx);
  // pad must have run first, since it hashes the last block or two that complete these words.
  for (int i = 0; i < 8; i++) store_be32(out + 4 * i, ctx->h[i]);
}

void mxu_hash_sha1_init(MxuSha1* ctx) {
  static const uint32_t kInit[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  memcpy(ctx->h, kInit, sizeof kInit);
  ctx->length = 0;
}

void mxu_hash_sha1_update(MxuSha1* ctx, const void* data, size_t size) {
  feed<MxuSha1, mxu_hash_sha1_block>(ctx, data, size);
}

void mxu_hash_sha1_final(MxuSha1* ctx, uint8_t out[20]) {
  pad<MxuSha1, mxu_hash_sha1_block>(ctx);
  for (int i = 0; i < 5; i++) store_be32(out + 4 * i, ctx->h[i]);
}

void mxu_hash_sha256(const void* data, size_t size, uint8_t out[32]) {
  MxuSha256 ctx;
  mxu_hash_sha256_init(&ctx);
  mxu_hash_sha256_update(&ctx, data, size);
  mxu_hash_sha256_final(&ctx, out);
}

void mxu_hash_sha1(const void* data, size_t size, uint8_t out[20]) {
  MxuSha1 ctx;
  mxu_hash_sha1_init(&ctx);
  mxu_hash_sha1_update(&ctx, data, size);
  mxu_hash_sha1_final(&ctx, out);
}

void mxu_hash_hex20(const uint8_t digest[20], char out[41]) { hex(digest, 20, out); }

void mxu_hash_hex32(const uint8_t digest[32], char out[65]) { hex(digest, 32, out); }
