# The game built to WebAssembly (preset "web"): the engine, the game and the web backend, linked
# into build/web/gloopworks.js + gloopworks.wasm for a page of our own to start (docs/web.md).
# No assets are made here: the page's pack is made from a desktop build's (tools/web).

# Emscripten has no simdjson: scene files are read with nlohmann's header-only parser, taken from
# Debian's package through a directory that holds nothing else, so that no header of the host
# reaches the wasm build.
set(GLOOP_WEB_INCLUDE "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${GLOOP_WEB_INCLUDE}")
if(NOT EXISTS "${GLOOP_WEB_INCLUDE}/nlohmann")
    file(CREATE_LINK /usr/include/nlohmann "${GLOOP_WEB_INCLUDE}/nlohmann" SYMBOLIC)
endif()

# The older libc++ of Debian's emscripten has only <experimental/coroutine>, which its clang
# warns about. (Routines do without symmetric transfer, which would need WebAssembly's tail calls,
# found only in recent browsers: see Routine::await_suspend.)
add_compile_options(-Wno-deprecated-experimental-coroutine)

file(GLOB_RECURSE GLOOP_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER GLOOP_PLATFORM_SOURCES EXCLUDE REGEX "/backend/sdl/")
file(GLOB_RECURSE GLOOP_GAME_SOURCES CONFIGURE_DEPENDS
    src/shell/*.cpp src/input/*.cpp src/zones/*.cpp src/scenes/*.cpp src/effects/*.cpp
    src/ads/*.cpp src/app/*.cpp)

add_executable(gloopworks src/main.cpp ${GLOOP_PLATFORM_SOURCES} ${GLOOP_GAME_SOURCES})
target_include_directories(gloopworks PRIVATE src)
target_include_directories(gloopworks SYSTEM PRIVATE "${GLOOP_WEB_INCLUDE}")
target_compile_definitions(gloopworks PRIVATE GLOOP_VERSION="${PROJECT_VERSION}"
                                              GLOOP_JSON_NLOHMANN=1)
# Built for size: the code is the largest download before the first frame (on a slow phone
# network every 100 KiB is half a second), and the game's own code is light next to the drawing.
target_compile_options(gloopworks PRIVATE -Oz)
target_link_options(gloopworks PRIVATE -Oz
    -sMODULARIZE=1 -sEXPORT_NAME=createGloopworks
    -sEXPORTED_RUNTIME_METHODS=FS,ccall,cwrap -sALLOW_MEMORY_GROWTH=1
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free -lhtml5)
