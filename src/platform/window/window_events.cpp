// The window front-end's host events: closing, repainting, keys, full screen and fast forward.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/window/window_frontend.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_x11.h"

namespace pendula {

void WindowFrontend::queueKey(std::string key, Clock::time_point when) {
  stats_.keyArrived(when);
  keys_.push_back(std::move(key));
}

void WindowFrontend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          redrawNeeded_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures lost their contents: everything is sent again.
      uploaded_.clear();
      multipleStale_ = true;
      redrawNeeded_ = true;
      everShown_ = false;
      panelShownVersion_ = ~panel_.version();
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      // Fast forward is the front-end's own: the program never sees Ctrl+Tab.
      if ((key.mod & KMOD_CTRL) != 0 && key.sym == SDLK_TAB) {
        if (event.key.repeat == 0) toggleFastForward();
        break;
      }
      if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
        if (event.key.repeat == 0) toggleFullScreen();
        break;
      }
      std::string text = keyTextOfKeyPress(key.sym, key.mod);
      if (!text.empty()) queueKey(std::move(text), Clock::now());
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& text : keyTextsOfTextInput(event.text.text)) {
        queueKey(std::move(text), Clock::now());
      }
      break;
    default:
      break;
  }
}

void WindowFrontend::pumpEvents() {
  lastPump_ = Clock::now();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

void WindowFrontend::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  redrawNeeded_ = true;
  if (fullScreen_ && x11Display_ && !windowManagerRunning(x11Display_)) {
    // Full screen is a request to the window manager; with none, SDL would draw for
    // the display's size into a window that stays as it was. The window is moved and
    // sized over the display instead, which the X server does itself.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) == 0) {
      fullScreenByHand_ = true;
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      SDL_RaiseWindow(window_);
      return;
    }
  }
  if (!fullScreen_ && fullScreenByHand_) {
    fullScreenByHand_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    return;
  }
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowFrontend::toggleFastForward() {
  unpaced_ = !unpaced_;
  // Vertical sync would hold every present back to the display's frame.
  SDL_RenderSetVSync(renderer_, unpaced_ ? 0 : 1);
  title_.setFastForward(unpaced_ != options_.unpaced);
  refreshTitle();
}

}  // namespace pendula
