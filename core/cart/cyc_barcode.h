// Datach barcode reader: an EAN-13 / EAN-8 digit string turned into a stream
// of bar (0) and space (1) modules read at a fixed number of CPU cycles each.
#pragma once

#include "core/cart/cyc_cart.h"

// Fills `stream` from `digits` (8, 12 or 13 decimal digits with a valid
// check digit; 12 digits get a leading 0). False, with the stream untouched,
// for a refused text or cycles per bit outside 1..1,000,000.
bool cyc_barcode_encode(CycBarcode* stream, const char* digits, u32 cycles_per_bit, u64 start_cycle);
// The module under the reader at CPU cycle `now`: 0 before the start, after
// the end, or for a bar; 1 for a space.
u8 cyc_barcode_bit(const CycBarcode* stream, u64 now);
