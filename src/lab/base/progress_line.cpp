// Drawing and clearing the progress line of a batch run.
#include "lab/base/progress_line.h"

#include <unistd.h>

#include <utility>

namespace pendula::lab {

namespace {

// Draws a one-line progress display over itself and wipes it on clear or destruction. Each
// stepsDone call on an enabled line reads the clock, returns if a redraw is not yet due, and
// otherwise passes the count and elapsed seconds to the stored text function, which is
// progressText unless the caller gave another. shown_ records that a line is on display, so clear
// writes only when there is something to erase.
constexpr std::chrono::milliseconds kQuietStart{500};
constexpr std::chrono::milliseconds kRedrawEvery{200};

}  // namespace

std::string progressText(const char* what, std::int64_t done, std::int64_t total,
                         double elapsedSeconds) {
  const double rate = elapsedSeconds > 0 ? static_cast<double>(done) / elapsedSeconds : 0;
  char text[160];
  // Without steps or elapsed time there is no rate, and the division for the time left below would
  // be by zero.
  if (rate <= 0) {
    std::snprintf(text, sizeof text, "%s: %lld / %lld steps", what, static_cast<long long>(done),
                  static_cast<long long>(total));
    return text;
  }
  // Rounded to the nearest second: 1000000 of 4000000 steps in 2 s is 500000 a second, so 6 s are
  // left, shown as "500.00 k/s, 0:06 left".
  const long long left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
  const char* unit = rate >= 1e6 ? "M/s" : "k/s";
  const double scaled = rate >= 1e6 ? rate / 1e6 : rate / 1e3;
  if (left >= 3600) {
    std::snprintf(text, sizeof text, "%s: %lld / %lld steps, %.2f %s, %lld:%02lld:%02lld left",
                  what, static_cast<long long>(done), static_cast<long long>(total), scaled, unit,
                  left / 3600, left / 60 % 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "%s: %lld / %lld steps, %.2f %s, %lld:%02lld left", what,
                  static_cast<long long>(done), static_cast<long long>(total), scaled, unit,
                  left / 60, left % 60);
  }
  return text;
}

ProgressLine::ProgressLine(const char* what, std::int64_t total, bool enabled, std::FILE* out,
                           Now now)
    : ProgressLine(
          [what, total](std::int64_t done, double elapsed) {
            return progressText(what, done, total, elapsed);
          },
          enabled, out, now) {}

ProgressLine::ProgressLine(Text text, bool enabled, std::FILE* out, Now now)
    : text_(std::move(text)),
      enabled_(enabled),
      out_(out),
      now_(now),
      start_(now()),
      lastDrawn_(start_) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::stepsDone(std::int64_t done) {
  if (!enabled_) return;
  const auto now = now_();
  // lastDrawn_ starts equal to start_, so the first draw waits for kQuietStart and later ones for
  // kRedrawEvery.
  if (now - start_ < kQuietStart || now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The erase comes after the text to remove the tail of a longer previous line.
  std::fprintf(out_, "\r%s\x1b[K", text_(done, elapsed).c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace pendula::lab
