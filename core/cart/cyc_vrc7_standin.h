#pragma once
#include "core/cart/cyc_vrc7.h"
