// SPDX-License-Identifier: MIT
// The program's icon on its window.
//
// A window system shows a window's own icon where it lists windows (a task
// switcher, a taskbar); without one it falls back to a generic picture
// unless an installed desktop entry names the program's, which a program
// run from its build folder or a tarball does not have. The icon is the
// packaged one at 64 x 64, built into the program, so that nothing is read
// at run time.
#ifndef CORVELLASYNE_ICON_H
#define CORVELLASYNE_ICON_H

#include <SDL.h>

// Gives `window` the program's icon. An icon that cannot be made is left
// out: the window is the same without it.
void SetIcon(SDL_Window *window);

#endif
