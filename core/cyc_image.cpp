// Image files: size limit and whole-file read (see the header).
#include "core/cyc_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "platform/cyc_os.h"

u64 cyc_image_size_max(const u8* head, size_t length) {
  if (length >= 16 && !memcmp(head, "NES\x1A", 4)) return cyc_cart_image_size_max(head, length);
  return k_cyc_disk_image_max;
}

u8* cyc_image_read(const char* path, u64* size, u64 most) {
  *size = 0;
  u64 n = 0;
  FILE* f = cyc_os_open_regular(path, &n);
  if (!f) return nullptr;
  u8 head[16];
  const size_t got = fread(head, 1, sizeof head, f);
  int err = ferror(f) ? EIO : 0;
  if (!err && (n > SIZE_MAX - 1 || n > (most ? most : cyc_image_size_max(head, got)))) err = EFBIG;
  u8* data = err ? nullptr : (u8*)malloc((size_t)n + 1);
  if (!err && !data) err = ENOMEM;
  if (data) {
    memcpy(data, head, got < n ? got : (size_t)n);
    // The file may have changed size since it was measured: exactly n bytes.
    const size_t rest = n > got ? (size_t)(n - got) : 0;
    if (got > n || fread(data + got, 1, rest, f) != rest || fgetc(f) != EOF) err = EIO;
  }
  fclose(f);
  if (err) {
    free(data);
    errno = err;
    return nullptr;
  }
  data[n] = 0;
  *size = n;
  return data;
}
