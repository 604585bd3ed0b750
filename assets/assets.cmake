# assets/ beside the program and the test tools (the launcher finds it
# through SDL_GetBasePath): links to the source files, Debian's fonts under
# the file names the launcher asks for, the Japanese font cut to the glyphs
# the launcher merges, and the pictures the generator in assets/gen draws.
set(CYC_ASSETS "${CMAKE_BINARY_DIR}/assets")
file(GLOB_RECURSE cyc_asset_files RELATIVE "${CMAKE_SOURCE_DIR}/assets" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
foreach(f ${cyc_asset_files})
  if(f MATCHES "\\.(cmake|md)$" OR f MATCHES "^gen/")
    continue()
  endif()
  get_filename_component(d "${CYC_ASSETS}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${d}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/assets/${f}" "${CYC_ASSETS}/${f}" SYMBOLIC)
endforeach()
file(MAKE_DIRECTORY "${CYC_ASSETS}/fonts")
foreach(pair "LatoLatin-Regular.ttf|/usr/share/fonts/truetype/lato/Lato-Regular.ttf"
             "NotoSansSymbols2-Regular.ttf|/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"
             "OpenMoji-black-glyf.ttf|/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 system)
  if(EXISTS "${system}")
    file(CREATE_LINK "${system}" "${CYC_ASSETS}/fonts/${name}" SYMBOLIC)
  else()
    message(WARNING "${system} is missing (apt-get install fonts-lato fonts-noto-core fonts-symbola); the launcher falls back")
  endif()
endforeach()
foreach(dir tests tests/tools)
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/${dir}")
  file(CREATE_LINK "${CYC_ASSETS}" "${CMAKE_BINARY_DIR}/${dir}/assets" SYMBOLIC)
endforeach()

# The pictures: drawn by the generator (shapes, the pixel font and Lato), the
# flag sheet by the launcher's own colour emoji rasteriser.
set(CYC_TEXT_FONT /usr/share/fonts/truetype/lato/Lato-Regular.ttf CACHE FILEPATH "Text font of the generated brand marks")
add_executable(mxu_asset_gen ${CMAKE_SOURCE_DIR}/assets/gen/mxu_asset_gen.cpp ${CMAKE_SOURCE_DIR}/assets/gen/mxu_asset_canvas.cpp
               ${CMAKE_SOURCE_DIR}/assets/gen/mxu_asset_pictures.cpp ${CMAKE_SOURCE_DIR}/assets/gen/mxu_asset_flags.cpp
               ${CMAKE_SOURCE_DIR}/launcher/mxu_emoji_ft.cpp)
target_include_directories(mxu_asset_gen PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mxu_asset_gen PRIVATE PkgConfig::STB PkgConfig::EMOJI PkgConfig::IMGUI)
# A build tool, not the program: optimised and unsanitised in every build, so
# the sanitizer builds neither wait on it nor fail on the font libraries'
# own leaks.
target_compile_options(mxu_asset_gen PRIVATE -O2 -fno-sanitize=all)
target_link_options(mxu_asset_gen PRIVATE -fno-sanitize=all)
set(CYC_IMG_DIR "${CYC_ASSETS}/img")
set(cyc_pictures boxart.tga arcade_vorn_logo.png verdict_ok.tga verdict_warn.tga verdict_bad.tga verdict_none.tga
    pad.tga pad_analog.tga pad_digital.tga pad_n64.tga pad_genesis.tga pad_gba.tga pad_gb.tga pad_gbc.tga pad_nes.tga
    pad_nds.tga brand_mark.tga brand_psx.tga brand_genesis.tga brand_gb.tga brand_gbc.tga brand_nes.tga brand_nds.tga
    wordmark_n64.tga memcard.tga tpak_empty.tga cart_empty.tga cart_red.tga cart_blue.tga cart_yellow.tga
    cart_green.tga flags.png)
list(TRANSFORM cyc_pictures PREPEND "${CYC_IMG_DIR}/" OUTPUT_VARIABLE cyc_picture_paths)
add_custom_command(OUTPUT ${cyc_picture_paths}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CYC_IMG_DIR}
                   COMMAND mxu_asset_gen pictures ${CYC_IMG_DIR} ${CYC_PIXEL_FONT} ${CYC_TEXT_FONT}
                   DEPENDS mxu_asset_gen ${CYC_PIXEL_FONT} ${CYC_TEXT_FONT} VERBATIM)

# The Japanese font: Noto Sans CJK JP (fonts-noto-cjk) cut by fonttools
# (python3-fonttools, Debian's interpreter) to Dear ImGui's Japanese ranges.
set(CYC_CJK_FONT /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc CACHE FILEPATH "Noto CJK collection cut into the Japanese subset")
find_program(CYC_FONTTOOLS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(cyc_jp_font "${CYC_ASSETS}/fonts/NotoSansJP-Subset.ttf")
set(cyc_jp_ranges "${CMAKE_BINARY_DIR}/assets_gen/jp_ranges.txt")
if(EXISTS "${CYC_CJK_FONT}" AND CYC_FONTTOOLS_PYTHON)
  add_custom_command(OUTPUT ${cyc_jp_ranges}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets_gen
                     COMMAND mxu_asset_gen jp-ranges ${cyc_jp_ranges}.new
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${cyc_jp_ranges}.new ${cyc_jp_ranges}
                     DEPENDS mxu_asset_gen VERBATIM)
  # Collection member 0 is the Japanese face.
  add_custom_command(OUTPUT ${cyc_jp_font}
                     COMMAND ${CYC_FONTTOOLS_PYTHON} -m fontTools.subset ${CYC_CJK_FONT} --font-number=0
                             --unicodes-file=${cyc_jp_ranges} --output-file=${cyc_jp_font} --layout-features=
                             --no-hinting --desubroutinize --notdef-outline
                     DEPENDS ${cyc_jp_ranges} ${CYC_CJK_FONT} VERBATIM)
else()
  set(cyc_jp_font)
  message(WARNING "no ${CYC_CJK_FONT} or no /usr/bin/python3 with fontTools (apt-get install fonts-noto-cjk python3-fonttools): no Japanese font")
endif()
add_custom_target(mxu_assets ALL DEPENDS ${cyc_picture_paths} ${cyc_jp_font})
