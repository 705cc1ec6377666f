// The window front-end's presenting: changed rows to the texture, sharp scaling, the panel.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared/window_geometry.h"
#include "platform/window/window_frontend.h"
#include "services/screen/screen.h"

namespace pendula {

// Brings the emulated screen and the optional panel into the window. showIfChanged compares the
// screen's version with the last one shown, has upload send the changed rows to the texture, and
// calls present, which draws picture and panel and then paces the run. upload must come before
// present for a new picture: drawPicture scales what the texture holds, and drawPanel takes its
// colours from the palette upload stored. uploaded_ and uploadedColours_ mirror the texture's
// contents, and multipleStale_ tells drawPicture that its enlarged copy is out of date.
bool WindowFrontend::upload(const Screen& screen) {
  const int width = screen.width(), height = screen.height();
  if (!texture_ || width != textureWidth_ || height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) sdlFailure("SDL_CreateTexture");
    textureWidth_ = width;
    textureHeight_ = height;
    // A new texture holds no picture yet; the emptied copy no longer matches the screen's size,
    // which forces every row to be sent.
    uploaded_.clear();
  }
  std::array<std::uint32_t, 256> colours;
  for (int value = 0; value < 256; ++value) {
    colours[value] = 0xFF000000u | screen.rgb(static_cast<std::uint8_t>(value));
  }
  const std::vector<std::uint8_t>& pixels = screen.pixels();
  // A new mode, palette or texture: every row is sent.
  const bool all = uploaded_.size() != pixels.size() || colours != uploadedColours_;
  argb_.resize(pixels.size());
  bool any = false;
  int row = 0;
  while (row < height) {
    const auto rowChanged = [&](int y) {
      const std::size_t at = static_cast<std::size_t>(y) * width;
      // Testing `all` first also keeps memcmp away from uploaded_ while that is empty or of
      // another size.
      return all || std::memcmp(&pixels[at], &uploaded_[at], width) != 0;
    };
    if (!rowChanged(row)) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < height && rowChanged(end)) ++end;
    // Rows row .. end - 1 changed: convert them and send them as one rectangle.
    const std::size_t first = static_cast<std::size_t>(row) * width;
    // With a width of 320 and rows 10 to 12 changed, row is 10 and end is 13: first is 3200, count
    // is 960 and the rectangle is 3 rows high. Rows of argb_ outside the run may hold old values,
    // but they are not sent.
    const std::size_t count = static_cast<std::size_t>(end - row) * width;
    std::transform(pixels.begin() + first, pixels.begin() + first + count, argb_.begin() + first,
                   [&](std::uint8_t value) { return colours[value]; });
    const SDL_Rect rows{0, row, width, end - row};
    SDL_UpdateTexture(texture_, &rows, argb_.data() + first, width * 4);
    any = true;
    row = end;
  }
  uploaded_ = pixels;
  uploadedColours_ = colours;
  if (any) multipleStale_ = true;
  return any;
}

void WindowFrontend::drawPicture(const SDL_Rect& target) {
  const SharpScale scale = sharpScale(textureWidth_, textureHeight_, target.w, target.h);
  if (scale.exact) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    return;
  }
  // The picture is enlarged in two steps: by whole factors with hard pixel edges, then linearly to
  // the target. A 320 x 200 texture with factors 3 and 4 gets a 960 x 800 intermediate, so only
  // the remaining fraction is blurred.
  const int width = textureWidth_ * scale.wholeX, height = textureHeight_ * scale.wholeY;
  // At factors of 1 the intermediate would merely copy the texture, and without render targets it
  // cannot be drawn, so the texture is stretched directly.
  if ((scale.wholeX == 1 && scale.wholeY == 1) || !targetsSupported_) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    return;
  }
  if (!multiple_ || width != multipleWidth_ || height != multipleHeight_) {
    if (multiple_) SDL_DestroyTexture(multiple_);
    multiple_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
    if (!multiple_) sdlFailure("SDL_CreateTexture");
    SDL_SetTextureScaleMode(multiple_, SDL_ScaleModeLinear);
    multipleWidth_ = width;
    multipleHeight_ = height;
    multipleStale_ = true;
  }
  if (multipleStale_) {
    // The nearest mode is set each time because the direct path above may have left the texture
    // linear. The target must go back to null before the final copy, which would otherwise miss
    // the window.
    SDL_SetRenderTarget(renderer_, multiple_);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    multipleStale_ = false;
  }
  SDL_RenderCopy(renderer_, multiple_, nullptr, &target);
}

void WindowFrontend::drawPanel(const SDL_Rect& target) {
  if (!panelTexture_) {
    panelTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          PanelLayout::kWidth, PanelLayout::kHeight);
    if (!panelTexture_) sdlFailure("SDL_CreateTexture");
    SDL_SetTextureScaleMode(panelTexture_, SDL_ScaleModeNearest);
    // The complement always differs from the version itself, so the new texture is filled just
    // below.
    panelShownVersion_ = ~panel_.version();
  }
  if (panel_.version() != panelShownVersion_) {
    // In the colours the emulated screen gives the bobs and the rods.
    PanelColours colours;
    colours.right = uploadedColours_[12] & 0xFFFFFFu;
    colours.left = uploadedColours_[13] & 0xFFFFFFu;
    // The range is half open: rows first to end - 1 are sent, though the whole raster is
    // converted.
    const auto [first, end] = raster_->update(panel_, colours);
    const std::vector<std::uint32_t>& pixels = raster_->pixels();
    argbPanel_.resize(pixels.size());
    std::transform(pixels.begin(), pixels.end(), argbPanel_.begin(),
                   [](std::uint32_t rgb) { return 0xFF000000u | rgb; });
    const SDL_Rect rows{0, first, PanelLayout::kWidth, end - first};
    SDL_UpdateTexture(panelTexture_, &rows, argbPanel_.data() + first * PanelLayout::kWidth,
                      PanelLayout::kWidth * 4);
    panelShownVersion_ = panel_.version();
    // panelDump_ needs no test here: open() creates it together with raster_, and present draws
    // the panel only when raster_ exists.
    panelDump_->flush();
  }
  if (target.w > 0 && target.h > 0) SDL_RenderCopy(renderer_, panelTexture_, nullptr, &target);
}

void WindowFrontend::present() {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  // An output 1100 wide gives the picture 1100 * 8 / 11 = 800 and the panel the other 300. The
  // panel takes the remainder, so no column is lost to rounding.
  const int pictureArea =
      raster_ ? outputWidth * kPictureParts / (kPictureParts + kPanelParts) : outputWidth;
  const PictureRect fitted = fitPicture(pictureArea, outputHeight);
  const SDL_Rect target{fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) drawPicture(target);
  if (raster_) drawPanel({pictureArea, fitted.y, outputWidth - pictureArea, fitted.height});
  SDL_RenderPresent(renderer_);
  redrawNeeded_ = false;
  if (outputWidth != lastOutputWidth_ || outputHeight != lastOutputHeight_) {
    lastOutputWidth_ = outputWidth;
    lastOutputHeight_ = outputHeight;
    if (stats_.enabled()) {
      // Once the display server has the picture, so that whoever reads the note (a
      // test's screenshot) finds the picture at that size.
      xErrors_.settle(x11Display_);
      stats_.note("picture shown at " + std::to_string(outputWidth) + " x " +
                  std::to_string(outputHeight));
    }
  }
}

// A caller that passes false for mayWait, as idle does, does its own waiting. In the condition for
// present, upload stands first so that it runs whatever the other flags say.
void WindowFrontend::showIfChanged(const Screen& screen, bool mayWait) {
  const bool changed = !everShown_ || screen.version() != shownVersion_;
  if (!changed) {
    // The texture still holds the right picture, so a repaint needs neither an upload nor pacing.
    if (redrawNeeded_) present();
    return;
  }
  if (unpaced_) {
    const Clock::time_point now = Clock::now();
    // Leaving before shownVersion_ is updated keeps the change pending; the next call finds it
    // again.
    if (mayWait && !pacer_.mayShowUnpaced(now)) return;  // shown by a later poll
    pacer_.shownUnpaced(now);
  }
  // A change that left every pixel as it was needs no present; a paced run still
  // waits for the frame, so the animation's speed does not depend on what was drawn.
  if (upload(screen) || redrawNeeded_ || !everShown_ || panelChanged()) present();
  everShown_ = true;
  // Recorded even when no pixel differed, so the same version is not compared again.
  shownVersion_ = screen.version();
  const Clock::time_point shown = Clock::now();
  stats_.pictureShown(shown);
  if (!unpaced_) {
    // The pacer is told of each paced picture even if the caller does not want to wait here.
    const Clock::time_point until = pacer_.frameShown(shown);
    if (mayWait && until > shown) std::this_thread::sleep_until(until);
  }
}

}  // namespace pendula
