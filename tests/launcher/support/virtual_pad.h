// An SDL virtual game controller for the launcher's tests and test host:
// every button of SDL's game-controller layout and its six axes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace mxutest {

// Attaches one (SDL's controllers started); its device index, or -1 with
// SDL's error set. Pads of one name and product share a GUID.
inline int attach_virtual_pad(const char* name, uint16_t product = 0) {
  SDL_VirtualJoystickDesc d;
  memset(&d, 0, sizeof d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
  d.vendor_id = product ? 0x1209 : 0;
  d.product_id = product;
  d.name = name;
  return SDL_JoystickAttachVirtualEx(&d);
}

}  // namespace mxutest
