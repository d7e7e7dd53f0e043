# Turns the sources under assets/ into what the game loads, under <build>/assets:
#   art/**/*.svg      -> art/**/*.png   (rsvg-convert, 1.5 px per SVG px: 150 px per world unit)
#                     -> art/**/*.pic   (tools/picture: premultiplied, with its halvings, ready
#                                        to draw; the PNG stays for its size and as a fallback)
#   scenes, prefabs   -> copied as they are
#   sounds            -> synthesised by tools/synth (gloop-synth), then measured by
#                        tools/loudness (gloop-loudness: loudness.txt, the build fails on a
#                        sound too loud or far from its group)
#   fonts             -> Comfortaa from Debian's fonts-comfortaa, with its licence; the fonts of
#                        the catalogues' other scripts from fonts-noto-core and fonts-noto-cjk,
#                        cut (hb-subset, shaping kept, hinting dropped) to the characters their
#                        catalogues use
#   lang/*.po         -> checked by msgfmt (gettext's own check of a catalogue), copied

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

# The catalogues of messages: gettext's msgfmt checks each (syntax, header, plural forms) as
# it is copied.
find_program(GLOOP_MSGFMT msgfmt REQUIRED)
find_program(GLOOP_HB_SUBSET hb-subset REQUIRED)
file(GLOB gloop_catalogues CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/assets/lang"
     "${CMAKE_SOURCE_DIR}/assets/lang/*.po")
foreach(po IN LISTS gloop_catalogues)
    set(out "${GLOOP_ASSET_DIR}/lang/${po}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${GLOOP_MSGFMT} --check --output-file=/dev/null "${CMAKE_SOURCE_DIR}/assets/lang/${po}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/assets/lang/${po}" "${out}"
        DEPENDS "${CMAKE_SOURCE_DIR}/assets/lang/${po}"
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}")
endforeach()

# The script fonts: FAMILY WEIGHT SOURCE FACE-INDEX CATALOGUE. Each is cut to the characters of
# the catalogue that draws in it (the header's X-Font names the family). hb-subset keeps the
# layout features shaping needs (Arabic's joining forms, Devanagari's conjuncts and reordering)
# and every glyph they reach; the hinting goes, as the texts are drawn large and smooth.
set(gloop_noto /usr/share/fonts/truetype/noto)
set(gloop_noto_cjk /usr/share/fonts/opentype/noto)
set(gloop_script_fonts
    "NotoSansArabic|Regular|${gloop_noto}/NotoSansArabic-Regular.ttf|0|ar.po|ttf"
    "NotoSansArabic|Bold|${gloop_noto}/NotoSansArabic-Bold.ttf|0|ar.po|ttf"
    "NotoSansDevanagari|Regular|${gloop_noto}/NotoSansDevanagari-Regular.ttf|0|hi.po|ttf"
    "NotoSansDevanagari|Bold|${gloop_noto}/NotoSansDevanagari-Bold.ttf|0|hi.po|ttf"
    "NotoSansJP|Regular|${gloop_noto_cjk}/NotoSansCJK-Regular.ttc|0|ja.po|otf"
    "NotoSansJP|Bold|${gloop_noto_cjk}/NotoSansCJK-Bold.ttc|0|ja.po|otf"
    "NotoSansSC|Regular|${gloop_noto_cjk}/NotoSansCJK-Regular.ttc|2|zh.po|otf"
    "NotoSansSC|Bold|${gloop_noto_cjk}/NotoSansCJK-Bold.ttc|2|zh.po|otf")
foreach(line IN LISTS gloop_script_fonts)
    string(REPLACE "|" ";" entry "${line}")
    list(GET entry 0 family)
    list(GET entry 1 weight)
    list(GET entry 2 source)
    list(GET entry 3 face)
    list(GET entry 4 po)
    list(GET entry 5 ext)
    set(out "${GLOOP_ASSET_DIR}/fonts/${family}-${weight}.${ext}")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${GLOOP_ASSET_DIR}/fonts"
        COMMAND ${GLOOP_HB_SUBSET} --font-file=${source} --face-index=${face}
                "--text-file=${CMAKE_SOURCE_DIR}/assets/lang/${po}" --no-hinting
                --output-file=${out}
        DEPENDS "${source}" "${CMAKE_SOURCE_DIR}/assets/lang/${po}"
        COMMENT "Cutting ${family}-${weight} to the characters of ${po}"
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}")
endforeach()
foreach(licence fonts-noto-core|Noto fonts-noto-cjk|NotoCJK)
    string(REPLACE "|" ";" pair "${licence}")
    list(GET pair 0 package)
    list(GET pair 1 name)
    set(out "${GLOOP_ASSET_DIR}/fonts/${name}-LICENSE.txt")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/doc/${package}/copyright "${out}"
        DEPENDS /usr/share/doc/${package}/copyright
        VERBATIM)
    list(APPEND gloop_asset_outputs "${out}")
endforeach()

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
