// The terminal front-end: the emulated screen drawn in the terminal's alternate screen
// (text as characters, graphics as braille dots, redrawn by differences), keys read
// raw, and the user's terminal restored on every way out.
//
// Pacing as in the window: a poll that finds the screen changed draws it and sleeps out
// the rest of the 60 Hz frame; one that finds it unchanged returns at once. Keys are
// read at most once a millisecond, so a run of polls costs next to nothing.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "platform/frame_pacer.h"
#include "platform/frontend_stats.h"
#include "platform/frontends.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_render.h"
#include "platform/terminal_session.h"
#include "platform/termination_signals.h"
#include "services/errors.h"
#include "services/screen.h"

namespace pendula {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadInterval = std::chrono::milliseconds(1);
constexpr auto kSleepSlice = std::chrono::milliseconds(10);

class TerminalFrontend : public Frontend {
 public:
  explicit TerminalFrontend(const FrontendOptions& options);

  std::string poll(const Screen& screen) override;
  void idle(const Screen& screen) override;
  void sleepFor(std::chrono::microseconds duration) override;
  void shutdown(const Screen& screen) override;

 private:
  bool endRequested() const { return hungUp_ || terminationRequested(); }
  // Throws ProgramEnd on a termination signal or a hang-up; takes note of a resize
  // and of a continue after a stop.
  void checkSignals();
  void readInput();
  // Draws `screen` when it changed (paced: then sleeps out the frame) or when the
  // terminal needs everything again. `mayWait` is false where the caller waits anyway.
  void showIfChanged(const Screen& screen, bool mayWait);
  void draw(const Screen& screen);

  FrontendOptions options_;
  TerminalSession session_;
  TerminalKeyDecoder keys_;
  TerminalSession::Size size_;
  TerminalPicture shown_;   // what the terminal shows; empty after a clear
  int messageForRows_ = 0;  // the rows the size message asks for; 0 while none is shown
  bool redrawNeeded_ = true;
  bool everShown_ = false;
  bool hungUp_ = false;
  std::uint64_t shownVersion_ = 0;
  Clock::time_point lastRead_{};
  FramePacer pacer_;
  FrontendStats stats_{"terminal"};
};

TerminalFrontend::TerminalFrontend(const FrontendOptions& options)
    : options_(options), session_(STDIN_FILENO, STDOUT_FILENO), size_(session_.size()) {
  installTerminationHandlers();
}

void TerminalFrontend::checkSignals() {
  if (endRequested()) throw ProgramEnd{};
  if (session_.takeContinue()) redrawNeeded_ = true;
  if (session_.takeResize()) {
    size_ = session_.size();
    redrawNeeded_ = true;
  }
}

void TerminalFrontend::readInput() {
  lastRead_ = Clock::now();
  char buffer[256];
  for (;;) {
    // Never blocks, whatever the terminal's settings: after a stop and continue the
    // shell may have put the terminal back into line mode before it is taken over again.
    pollfd ready{session_.input(), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return;
    // The terminal went away: the program ends once what came before is read.
    if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    if ((ready.revents & POLLIN) == 0) return;
    const ssize_t got = ::read(session_.input(), buffer, sizeof buffer);
    if (got > 0) {
      const Clock::time_point now = Clock::now();
      keys_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), now);
      stats_.keyArrived(now);
      if (got == sizeof buffer) continue;
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    // The terminal went away (EIO after a hang-up): the program ends.
    if (got < 0 && errno == EIO) hungUp_ = true;
    return;
  }
}

void TerminalFrontend::draw(const Screen& screen) {
  const int rows = screen.rows(), columns = screen.columns();
  // A terminal that cannot tell its size is taken to be large enough.
  const bool known = size_.rows > 0 && size_.columns > 0;
  if (known && (size_.rows < rows || size_.columns < columns)) {
    if (redrawNeeded_ || messageForRows_ != rows) {
      session_.write(drawSizeMessage(size_.rows, size_.columns, rows, columns));
      messageForRows_ = rows;
    }
    shown_ = {};
    return;
  }
  messageForRows_ = 0;
  if (redrawNeeded_) shown_ = {};
  TerminalPicture picture = renderScreen(screen);
  session_.write(drawDifferences(shown_, picture));
  shown_ = std::move(picture);
}

void TerminalFrontend::showIfChanged(const Screen& screen, bool mayWait) {
  const bool changed = !everShown_ || screen.version() != shownVersion_;
  if (!changed && !redrawNeeded_) return;
  if (options_.unpaced && mayWait && !redrawNeeded_ && !pacer_.mayShowUnpaced(Clock::now())) {
    return;  // a later poll shows it
  }
  draw(screen);
  redrawNeeded_ = false;
  everShown_ = true;
  shownVersion_ = screen.version();
  const Clock::time_point shown = Clock::now();
  if (!changed) return;
  stats_.pictureShown(shown);
  if (options_.unpaced) {
    pacer_.shownUnpaced(shown);
    return;
  }
  const Clock::time_point until = pacer_.frameShown(shown);
  if (mayWait && until > shown) std::this_thread::sleep_until(until);
}

std::string TerminalFrontend::poll(const Screen& screen) {
  stats_.polled();
  checkSignals();
  if (Clock::now() - lastRead_ >= kReadInterval) readInput();
  checkSignals();
  showIfChanged(screen, true);
  return keys_.next(Clock::now());
}

void TerminalFrontend::idle(const Screen& screen) {
  checkSignals();
  showIfChanged(screen, false);
  // Sleep until a key comes, the frame ends or a lone Esc becomes a key.
  // Long after the last picture, a whole frame.
  const Clock::time_point now = Clock::now();
  Clock::time_point until = pacer_.nextFrame() > now ? pacer_.nextFrame() : now + pacer_.period();
  if (const auto escape = keys_.deadline()) until = std::min(until, *escape);
  const auto left = std::max(until - now, Clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
  pollfd input{session_.input(), POLLIN, 0};
  ::ppoll(&input, 1, &timeout, nullptr);
  readInput();
  checkSignals();
}

void TerminalFrontend::sleepFor(std::chrono::microseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  for (;;) {
    // A termination ends the sleep; the next poll ends the program.
    if (endRequested()) return;
    const Clock::time_point now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSleepSlice));
  }
}

void TerminalFrontend::shutdown(const Screen&) {
  session_.restore();
  stats_.report();
}

}  // namespace

std::unique_ptr<Frontend> makeTerminalFrontend(const FrontendOptions& options) {
  return std::make_unique<TerminalFrontend>(options);
}

}  // namespace pendula
