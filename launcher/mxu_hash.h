// Digests that identify ROM and disc images and check patches: CRC-32
// (ISO-HDLC), SHA-256 and SHA-1, with their text forms.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of data (reflected polynomial EDB88320, initial all ones, final
// complement). "123456789" gives CBF43926.
uint32_t mxu_hash_crc32(const void* data, size_t size);

// Running SHA-256: the eight state words, the bytes not yet hashed and the
// total length.
struct MxuSha256 {
  uint32_t h[8];
  uint8_t buf[64];
  uint64_t length;  // bytes fed so far
};

// Running SHA-1, laid out like MxuSha256.
struct MxuSha1 {
  uint32_t h[5];
  uint8_t buf[64];
  uint64_t length;
};

// Folds one 64-byte block into the state words (no padding, length untouched).
void mxu_hash_sha256_block(MxuSha256* ctx, const uint8_t block[64]);
void mxu_hash_sha1_block(MxuSha1* ctx, const uint8_t block[64]);

// Streaming forms for inputs read in pieces: init, any number of updates,
// then final writes the digest.
void mxu_hash_sha256_init(MxuSha256* ctx);
void mxu_hash_sha256_update(MxuSha256* ctx, const void* data, size_t size);
void mxu_hash_sha256_final(MxuSha256* ctx, uint8_t out[32]);
void mxu_hash_sha1_init(MxuSha1* ctx);
void mxu_hash_sha1_update(MxuSha1* ctx, const void* data, size_t size);
void mxu_hash_sha1_final(MxuSha1* ctx, uint8_t out[20]);

// Whole-buffer digests.
void mxu_hash_sha256(const void* data, size_t size, uint8_t out[32]);
void mxu_hash_sha1(const void* data, size_t size, uint8_t out[20]);

// A 20-byte digest as 40 lower-case hex characters and a NUL.
void mxu_hash_hex20(const uint8_t digest[20], char out[41]);

// A 32-byte digest as 64 lower-case hex characters ("%02x" per byte) and a NUL.
void mxu_hash_hex32(const uint8_t digest[32], char out[65]);
