# The launcher's window side: SDL2, OpenGL 3 and Dear ImGui 1.86 (Debian's
# libimgui-dev), kept out of the model library, which has neither.
# MXU_UI_MODULES (set beside the model's target) names the modules of
# launcher/ that build here.

pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Colour emoji: the colour font through FreeType, shaped by HarfBuzz, found by fontconfig.
pkg_check_modules(EMOJI REQUIRED IMPORTED_TARGET freetype2 harfbuzz fontconfig)

# The OpenGL 3 backend ships as a source with the package; the SDL2 one is
# the host's copy (host/sdl.cmake).
add_library(mxu_imgui_backends STATIC ${IMGUI_BACKENDS}/imgui_impl_opengl3.cpp)
target_include_directories(mxu_imgui_backends PUBLIC /usr/include/imgui/backends)
target_compile_options(mxu_imgui_backends PRIVATE -w)
# The package's GL loader indexes one past its table of entry points while it
# loads them; not ours to mend, so no UB checks in that library.
if(CYC_SANITIZE)
  target_compile_options(mxu_imgui_backends PRIVATE -fno-sanitize=undefined)
endif()
target_link_libraries(mxu_imgui_backends PUBLIC cyc_imgui_sdl PkgConfig::IMGUI PkgConfig::SDL2 ${CMAKE_DL_LIBS})

set(MXU_UI_SRC)
foreach(m ${MXU_UI_MODULES})
  list(APPEND MXU_UI_SRC "${CMAKE_SOURCE_DIR}/launcher/${m}.cpp")
endforeach()
# The arcade menu's screens: game modules, but the root window calls them.
set(ARCADE_MENU_SRC ${CMAKE_SOURCE_DIR}/game/arcade_menu.cpp ${CMAKE_SOURCE_DIR}/game/arcade_controls.cpp)
list(APPEND MXU_UI_SRC ${ARCADE_MENU_SRC})
# The pages of launcher/pages/ draw with the widget kit.
file(GLOB MXU_PAGES_SRC CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/launcher/pages/*.cpp")
# The netplay and mods front end draws with the same window side.
cyc_glob(MXU_NET_MODS_SRC launcher/net launcher/mods)
# Peer and server texts reach these pages: none of them may become a format.
set_source_files_properties(${MXU_NET_MODS_SRC} PROPERTIES COMPILE_OPTIONS "-Wformat;-Werror=format-security")
list(APPEND MXU_UI_SRC ${MXU_PAGES_SRC} ${MXU_NET_MODS_SRC})
add_library(mxu_launcher_ui STATIC ${MXU_UI_SRC})
target_include_directories(mxu_launcher_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mxu_launcher_ui PUBLIC mxu_launcher mxu_imgui_backends PkgConfig::GL PkgConfig::STB PkgConfig::EMOJI cyc_host)
