# Turns the sources under assets/ into what the game loads, under <build>/assets:
#   art/**/*.svg      -> art/**/*.png   (rsvg-convert, 1.5 px per SVG px: 150 px per world unit)
#                     -> art/**/*.pic   (tools/picture: premultiplied, with its halvings, ready
#                                        to draw; the PNG stays for its size and as a fallback)
#   scenes, prefabs   -> copied as they are
#   sounds            -> synthesised by tools/synth (gloop-synth), then measured by
#                        tools/loudness (gloop-loudness: loudness.txt, the build fails on a
#                        sound too loud or far from its group)
#   fonts             -> Comfortaa from Debian's fonts-comfortaa, with its licence

set(GLOOP_ASSET_DIR "${CMAKE_BINARY_DIR}/assets")
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(gloop_asset_outputs)
add_subdirectory(tools/picture)

file(GLOB_RECURSE gloop_svgs CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/assets/art"
     "${CMAKE_SOURCE_DIR}/assets/art/*.svg")
foreach(svg IN LISTS gloop_svgs)
    string(REGEX REPLACE "\\.svg$" ".png" png "${svg}")
    set(out "${GLOOP_ASSET_DIR}/art/${png}")
    get_filename_component(out_dir "${out}" DIRECTORY)
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
        COMMAND ${RSVG_CONVERT} --zoom 1.5 --format png -o "${out}" "${CMAKE_SOURCE_DIR}/assets/art/${svg}"
        DEPENDS "${CMAKE_SOURCE_DIR}/assets/art/${svg}"
        COMMENT "Rasterising ${svg}"
        VERBATIM)
    string(REGEX REPLACE "\\.png$" ".pic" ready "${out}")
    add_custom_command(
        OUTPUT "${ready}"
        COMMAND gloop-picture "${out}" "${ready}"
        DEPENDS "${out}" gloop-picture
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}" "${ready}")
endforeach()

file(GLOB_RECURSE gloop_data CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/assets"
     "${CMAKE_SOURCE_DIR}/assets/scenes/*" "${CMAKE_SOURCE_DIR}/assets/prefabs/*")
foreach(file IN LISTS gloop_data)
    set(out "${GLOOP_ASSET_DIR}/${file}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/assets/${file}" "${out}"
        DEPENDS "${CMAKE_SOURCE_DIR}/assets/${file}"
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}")
endforeach()

set(gloop_font_dir /usr/share/fonts/truetype/comfortaa)
foreach(font Comfortaa-Bold.ttf Comfortaa-Regular.ttf)
    set(out "${GLOOP_ASSET_DIR}/fonts/${font}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${gloop_font_dir}/${font}" "${out}"
        DEPENDS "${gloop_font_dir}/${font}"
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}")
endforeach()
set(out "${GLOOP_ASSET_DIR}/fonts/Comfortaa-LICENSE.txt")
add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/doc/fonts-comfortaa/copyright "${out}"
    DEPENDS /usr/share/doc/fonts-comfortaa/copyright
    VERBATIM)
list(APPEND gloop_asset_outputs "${out}")

if(EXISTS "${CMAKE_SOURCE_DIR}/tools/synth/CMakeLists.txt")
    add_subdirectory(tools/synth)
    add_subdirectory(tools/loudness)
    set(stamp "${GLOOP_ASSET_DIR}/sounds/.synth-stamp")
    file(GLOB gloop_synth_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/synth/*")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${GLOOP_ASSET_DIR}/sounds"
        COMMAND gloop-synth "${GLOOP_ASSET_DIR}/sounds"
        COMMAND gloop-loudness "${GLOOP_ASSET_DIR}/sounds"
        COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
        DEPENDS gloop-synth gloop-loudness ${gloop_synth_sources}
        COMMENT "Synthesising the game's sounds and measuring their loudness"
        VERBATIM)
    list(APPEND gloop_asset_outputs "${stamp}")
endif()

add_custom_target(gloop_assets ALL DEPENDS ${gloop_asset_outputs})
