// The choice of the window's SDL renderer: OpenGL drawn by the processor is passed over.
#include "platform/window/window_renderer.h"

#include <cstring>
#include <string>

namespace pendula {

namespace {

// An OpenGL renderer whose driver is Mesa's software rasterizer (llvmpipe, softpipe).
bool rasterizesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (!name) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (text.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

SDL_Renderer* createWindowRenderer(SDL_Window* window, bool vsync) {
  const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync);
  if (renderer && rasterizesInSoftware(renderer)) {
    // OpenGL drawn by the processor (a virtual X server, no graphics card) repaints
    // the whole window in threads for every frame; SDL's own renderer into the X
    // server's shared memory costs a fraction of that.
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (!renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return renderer;
}

}  // namespace pendula
