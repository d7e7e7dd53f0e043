// Build-time converter of the game's pictures into the form the renderers draw from:
//   gloop-picture IN.png OUT.pic
// The PNG is decoded once here, premultiplied, halved into its smaller levels and written with
// their row spans (src/platform/backend/sdl/ready_picture.hpp), so the game never decodes a PNG.
#include "platform/backend/sdl/ready_picture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

namespace {

// Full size and three halvings: 150 down to about 19 pixels per world unit, which covers
// screens from well above a phone's down to a small window.
constexpr int kLevels = 4;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gloop-picture IN.png OUT.pic\n");
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "gloop-picture: %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb || argb->w <= 0 || argb->h <= 0 || SDL_LockSurface(argb) != 0) {
        std::fprintf(stderr, "gloop-picture: %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    const gloop::PremultipliedImage full = gloop::premultiply(
        static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch / 4, 0);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    const std::string error =
        gloop::write_ready_picture(argv[2], gloop::make_levels(full, kLevels));
    if (!error.empty()) {
        std::fprintf(stderr, "gloop-picture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
