# SDL2 for the window side of the host (Debian's libsdl2-dev).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(cyc_host PUBLIC PkgConfig::SDL2)
