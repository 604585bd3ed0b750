# SDL2 for the window side of the host (Debian's libsdl2-dev), and Dear ImGui
# 1.86 (libimgui-dev) for the in-game menu's overlay. The console model
# links neither.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(cyc_host PUBLIC PkgConfig::SDL2)

# ImGui's SDL2 platform and SDL-renderer backends ship as sources with the
# package (the library lacks them); the launcher links the same copy.
set(IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends)
add_library(cyc_imgui_sdl STATIC ${IMGUI_BACKENDS}/imgui_impl_sdl.cpp ${IMGUI_BACKENDS}/imgui_impl_sdlrenderer.cpp)
target_include_directories(cyc_imgui_sdl PUBLIC /usr/include/imgui/backends)
target_compile_options(cyc_imgui_sdl PRIVATE -w)
target_link_libraries(cyc_imgui_sdl PUBLIC PkgConfig::IMGUI PkgConfig::SDL2)

# The game layer's arcade drawing helpers, which the host's pause menu and the
# launcher draw with; a library of its own so the host can link it.
set(ARCADE_DRAW_SRC ${CMAKE_SOURCE_DIR}/game/arcade_draw.cpp)
add_library(arcade_draw STATIC ${ARCADE_DRAW_SRC})
target_include_directories(arcade_draw PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(arcade_draw PUBLIC PkgConfig::IMGUI PkgConfig::SDL2 cyc_present_frame)
target_link_libraries(cyc_host PUBLIC cyc_imgui_sdl arcade_draw PkgConfig::STB)

# The overlay's two pixel fonts beside the program: any pixel font with every
# glyph of U+0020-U+00FF may stand in; this build copies GNU Unifont
# (fonts-unifont) under both names.
set(CYC_PIXEL_FONT /usr/share/fonts/opentype/unifont/unifont.otf CACHE FILEPATH "Pixel font copied as the overlay's fonts")
if(EXISTS "${CYC_PIXEL_FONT}")
  set(CYC_FONT_DIR ${CMAKE_BINARY_DIR}/assets/fonts)
  add_custom_command(OUTPUT ${CYC_FONT_DIR}/PixelifySans.ttf "${CYC_FONT_DIR}/Super Bexil Twins NES.ttf"
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CYC_FONT_DIR}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CYC_PIXEL_FONT} ${CYC_FONT_DIR}/PixelifySans.ttf
                     COMMAND ${CMAKE_COMMAND} -E copy ${CYC_PIXEL_FONT} "${CYC_FONT_DIR}/Super Bexil Twins NES.ttf"
                     DEPENDS ${CYC_PIXEL_FONT} VERBATIM)
  add_custom_target(cyc_fonts ALL DEPENDS ${CYC_FONT_DIR}/PixelifySans.ttf "${CYC_FONT_DIR}/Super Bexil Twins NES.ttf")
  add_dependencies(cyc_host cyc_fonts)
else()
  message(WARNING "no pixel font at ${CYC_PIXEL_FONT} (fonts-unifont): the overlay falls back to ImGui's font")
endif()
