// Cartridge image loader, CRC-32 and the cartridge database.
#include "core/cart/cyc_cart.h"

const CycCartDbRow g_cart_db[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
const u32 g_cart_db_count = 0;

u32 cyc_cart_crc32(u32, const u8*, size_t) {
  return 0;  // stand-in: loader being written
}
bool cyc_cart_parse_header(const u8*, size_t, CycCartInfo*) {
  return false;  // stand-in: loader being written
}
bool cyc_cart_parse_image(const u8*, size_t, CycCartInfo*) {
  return false;  // stand-in: loader being written
}
void cyc_cart_db_apply(CycCartInfo*, const u8*, size_t) {
  // stand-in: loader being written
}
bool cyc_cart_board_supported(const CycCartInfo*) {
  return false;  // stand-in: loader being written
}
bool cyc_cart_profile_matches(const CycCartInfo*, u32, bool) {
  return false;  // stand-in: loader being written
}
