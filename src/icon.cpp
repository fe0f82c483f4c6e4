// SPDX-License-Identifier: MIT
#include "icon.h"

#include "csdl.h"

#if defined(__EMSCRIPTEN__)
// A page has its own icon, the favicon; SDL has none for a canvas.
void SetIcon(SDL_Window * /*window*/)
{
}
#else
namespace {

// packaging/icons/corvellasyne.bmp, byte for byte: the build writes the list.
const unsigned char kIconBmp[] = {
#include "icon_bmp.inc"
};

}  // namespace

void SetIcon(SDL_Window *window)
{
    SDL_Surface *icon = sdl.LoadBMP_RW(sdl.RWFromConstMem(kIconBmp, sizeof kIconBmp), 1);
    if (icon == nullptr)
        return;
    // SDL keeps a copy of its own.
    sdl.SetWindowIcon(window, icon);
    sdl.FreeSurface(icon);
}
#endif
