// The choice of the window's SDL renderer: the graphics card's, or SDL's own in software.
#pragma once

#include <SDL.h>

namespace pendula {

// A renderer for `window`, with vertical sync when `vsync`: the accelerated one, unless
// its OpenGL is drawn by the processor, else SDL's software renderer. Null when neither
// can be made (SDL_GetError tells why).
SDL_Renderer* createWindowRenderer(SDL_Window* window, bool vsync);

}  // namespace pendula
