// The terminal front-end: the emulated screen drawn in the terminal's alternate screen
// (text as characters, graphics as braille dots, redrawn by differences), keys read
// raw, and the user's terminal restored on every way out.
//
// Pacing as in the window: a poll that finds the screen changed draws it and sleeps out
// the rest of the 60 Hz frame; one that finds it unchanged returns at once. Keys are
// read at most once a millisecond, so a run of polls costs next to nothing.
//
// The picture stands centred in a larger terminal; a spare row below it and the
// terminal's title show a collection's progress, notices and the full speed that
// Ctrl-F (or Ctrl+Tab where the terminal tells it from Tab) switches on and off. A
// terminal too small for the picture shows a message, and the program waits until it is
// large enough. Ctrl-C ends the program, Ctrl-Z suspends it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "platform/panel/analysis_panel.h"
#include "platform/panel/panel_dump.h"
#include "platform/shared/frame_pacer.h"
#include "platform/shared/frontend_stats.h"
#include "platform/shared/frontends.h"
#include "platform/shared/termination_signals.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_panel.h"
#include "platform/terminal/terminal_render.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_status.h"
#include "services/runtime/errors.h"
#include "services/screen/screen.h"

namespace pendula {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadInterval = std::chrono::milliseconds(1);
constexpr auto kSleepSlice = std::chrono::milliseconds(10);
// How often a changing status (the step count of a collection) is written anew.
constexpr auto kStatusInterval = std::chrono::milliseconds(250);
// While the terminal is too small: how long a wait for a key or a resize may last (a
// resize that comes just before the wait starts is seen after this at the latest).
constexpr int kTooSmallWaitMs = 100;

// The title stack of xterm and its kind: the user's title is saved at the start and
// given back at the end.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// NO_COLOR set to anything but the empty text asks for no colours (no-color.org).
bool colourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value == nullptr || *value == '\0';
}

class TerminalFrontend : public Frontend {
 public:
  explicit TerminalFrontend(const FrontendOptions& options);

  std::string poll(const Screen& screen) override;
  void idle(const Screen& screen) override;
  void sleepFor(std::chrono::microseconds duration) override;
  void setTitle(const std::string& title) override;
  void passCompleted(const PassReport& report) override;
  void simulationRestarted(const PassReport& start) override;
  void notice(const std::string& text) override;
  void shutdown(const Screen& screen) override;

 private:
  bool endRequested() const { return hungUp_ || terminationRequested(); }
  // Throws ProgramEnd on a termination signal or a hang-up; takes note of a resize
  // and of a continue after a stop.
  void checkSignals();
  void readInput();
  // The next key for the program, after carrying out the front-end's own keys before
  // it (Ctrl-C throws ProgramEnd); "" when there is none.
  std::string nextKey();
  void carryOut(TerminalAction action);
  bool tooSmallFor(const Screen& screen) const;
  // While the terminal is too small for `screen`: shows the message and waits for a
  // resize. Keys typed meanwhile are dropped (the user cannot see what they would do),
  // except the front-end's own.
  void waitWhileTooSmall(const Screen& screen);
  // Draws `screen` when it changed (paced: then sleeps out the frame) or when the
  // terminal needs everything again. `mayWait` is false where the caller waits anyway.
  void showIfChanged(const Screen& screen, bool mayWait);
  void draw(const Screen& screen);
  // Writes the title and the status line when they changed; a changing step count at
  // most every kStatusInterval unless `statusForced_`.
  void showStatus(Clock::time_point now);
  void forceStatus() { statusForced_ = true; }
  // The panel fits beside `screen` (a terminal of unknown size is taken to be wide
  // enough); false without --panel.
  bool panelFits(const Screen& screen) const;
  // The one-line note while the panel is asked for and does not fit.
  std::optional<std::string> panelNote() const;

  TerminalSession session_;
  TerminalKeyDecoder keys_;
  TerminalSession::Size size_;
  TerminalPicture shown_;  // what the terminal shows; empty after a clear
  TerminalPlacement placement_;
  int messageForRows_ = 0;  // the rows the size message asks for; 0 while none is shown
  int statusRow_ = 0;       // the terminal row of the status line; 0 for none
  bool redrawNeeded_ = true;
  bool everShown_ = false;
  bool hungUp_ = false;
  bool fastForward_ = false;
  std::uint64_t shownVersion_ = 0;
  Clock::time_point lastRead_{};
  FramePacer pacer_;
  FrontendStats stats_{"terminal"};

  std::string programTitle_;
  CollectionProgress progress_;
  Notices notices_;
  bool collecting_ = false;
  bool statusForced_ = true;
  Clock::time_point nextStatus_{};
  std::string shownTitle_;
  std::string shownStatus_;
  bool statusDrawn_ = false;  // the status row holds shownStatus_

  // The analysis panel (--panel), right of the screen where the terminal is wide enough.
  bool panelWanted_ = false;
  AnalysisPanel panel_;
  PanelDump panelDump_;
  TerminalPicture panelShown_;
  int panelNeeds_ = 0;  // the columns the panel needs while it does not fit; 0 otherwise
};

TerminalFrontend::TerminalFrontend(const FrontendOptions& options)
    : session_(STDIN_FILENO, STDOUT_FILENO),
      size_(session_.size()),
      panelDump_(options.panel ? options.panelDump : std::string()) {
  installTerminationHandlers();
  placement_.colour = colourWanted();
  fastForward_ = options.unpaced;
  panelWanted_ = options.panel;
  session_.write(kPushTitle);
}

void TerminalFrontend::checkSignals() {
  if (endRequested()) throw ProgramEnd{};
  if (session_.takeContinue()) {
    redrawNeeded_ = true;
    size_ = session_.size();  // it may have changed while the program was stopped
    shownTitle_.clear();
    forceStatus();
  }
  if (session_.takeResize()) {
    size_ = session_.size();
    redrawNeeded_ = true;
    forceStatus();
  }
}

std::string TerminalFrontend::nextKey() {
  for (;;) {
    std::string key = keys_.next(Clock::now());
    const TerminalAction action = terminalActionOf(key);
    if (action == TerminalAction::None) return key;
    carryOut(action);
  }
}

void TerminalFrontend::carryOut(TerminalAction action) {
  switch (action) {
    case TerminalAction::End:
      throw ProgramEnd{};
    case TerminalAction::Suspend:
      session_.write(kPopTitle);
      session_.suspend();
      redrawNeeded_ = true;
      size_ = session_.size();
      shownTitle_.clear();
      session_.write(kPushTitle);
      forceStatus();
      return;
    case TerminalAction::FastForward:
      fastForward_ = !fastForward_;
      forceStatus();
      return;
    case TerminalAction::None:
      return;
  }
}

bool TerminalFrontend::tooSmallFor(const Screen& screen) const {
  // A terminal that cannot tell its size is taken to be large enough.
  const bool known = size_.rows > 0 && size_.columns > 0;
  return known && (size_.rows < screen.rows() || size_.columns < screen.columns());
}

void TerminalFrontend::waitWhileTooSmall(const Screen& screen) {
  while (tooSmallFor(screen)) {
    const int rows = screen.rows(), columns = screen.columns();
    if (redrawNeeded_ || messageForRows_ != rows) {
      session_.write(drawSizeMessage(size_.rows, size_.columns, rows, columns));
      messageForRows_ = rows;
      redrawNeeded_ = false;
      statusDrawn_ = false;
      shown_ = {};
    }
    showStatus(Clock::now());
    pollfd input{session_.input(), POLLIN, 0};
    ::poll(&input, 1, kTooSmallWaitMs);
    readInput();
    checkSignals();
    while (!nextKey().empty()) {
    }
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

bool TerminalFrontend::panelFits(const Screen& screen) const {
  if (!panelWanted_) return false;
  const bool known = size_.rows > 0 && size_.columns > 0;
  return !known || size_.columns >= screen.columns() + kTerminalPanelGap + kTerminalPanelColumns;
}

std::optional<std::string> TerminalFrontend::panelNote() const {
  if (panelNeeds_ == 0) return std::nullopt;
  return panelTooNarrowText(panelNeeds_, size_.columns);
}

void TerminalFrontend::draw(const Screen& screen) {
  const int rows = screen.rows(), columns = screen.columns();
  messageForRows_ = 0;
  const bool withPanel = panelFits(screen);
  const int needs =
      panelWanted_ && !withPanel ? columns + kTerminalPanelGap + kTerminalPanelColumns : 0;
  if (needs != panelNeeds_) forceStatus();
  panelNeeds_ = needs;
  const TerminalPlacement centred = centredPlacement(
      rows, withPanel ? columns + kTerminalPanelGap + kTerminalPanelColumns : columns, size_.rows,
      size_.columns);
  if (redrawNeeded_ || centred.top != placement_.top || centred.left != placement_.left) {
    shown_ = {};
  }
  placement_.top = centred.top;
  placement_.left = centred.left;
  // A row below the picture is spare: the last one of the terminal.
  statusRow_ = size_.rows > rows ? size_.rows : 0;
  TerminalPicture picture = renderScreen(screen);
  // Drawn in full, the picture starts on a cleared terminal.
  if (shown_.rows != picture.rows || shown_.columns != picture.columns) statusDrawn_ = false;
  const bool cleared = shown_.rows != picture.rows || shown_.columns != picture.columns;
  session_.write(drawDifferences(shown_, picture, placement_));
  shown_ = std::move(picture);
  panelDump_.flush();
  if (!withPanel) return;
  // The screen's full drawing cleared the terminal: the panel's place is blank.
  if (cleared || panelShown_.rows != rows) panelShown_ = blankTerminalPanel(rows);
  TerminalPlacement beside = placement_;
  beside.left += columns + kTerminalPanelGap;
  TerminalPicture panel = renderTerminalPanel(panel_, rows);
  session_.write(drawDifferences(panelShown_, panel, beside));
  panelShown_ = std::move(panel);
}

void TerminalFrontend::showStatus(Clock::time_point now) {
  // The status line is current when drawn, or when there is none to draw.
  const bool lineCurrent = statusDrawn_ || statusRow_ == 0 || messageForRows_ != 0;
  if (!statusForced_ && now < nextStatus_ && lineCurrent) return;
  statusForced_ = false;
  nextStatus_ = now + kStatusInterval;
  std::optional<std::string> notice = notices_.current(now);
  if (!notice) notice = panelNote();
  const StatusParts parts{progress_.text(), fastForward_, notice};
  const std::string title = printableText(statusTitle(programTitle_, parts));
  if (title != shownTitle_) {
    session_.write("\x1b]2;" + title + "\x07");
    shownTitle_ = title;
  }
  if (statusRow_ == 0 || messageForRows_ != 0) return;
  const std::string line = statusLine(parts, shown_.columns);
  if (statusDrawn_ && line == shownStatus_) return;
  // In the terminal's own colours, from the picture's left edge to the terminal's right.
  session_.write("\x1b[" + std::to_string(statusRow_) + ';' + std::to_string(placement_.left + 1) +
                 "H\x1b[0m" + line + "\x1b[K");
  shownStatus_ = line;
  statusDrawn_ = true;
}

void TerminalFrontend::showIfChanged(const Screen& screen, bool mayWait) {
  const bool changed = !everShown_ || screen.version() != shownVersion_;
  if (!changed && !redrawNeeded_) {
    if (statusForced_ || Clock::now() >= nextStatus_) showStatus(Clock::now());
    return;
  }
  if (fastForward_ && mayWait && !redrawNeeded_ && !pacer_.mayShowUnpaced(Clock::now())) {
    return;  // a later poll shows it
  }
  draw(screen);
  redrawNeeded_ = false;
  everShown_ = true;
  shownVersion_ = screen.version();
  const Clock::time_point shown = Clock::now();
  showStatus(shown);
  if (!changed) return;
  stats_.pictureShown(shown);
  if (fastForward_) {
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
  waitWhileTooSmall(screen);
  showIfChanged(screen, true);
  return nextKey();
}

void TerminalFrontend::idle(const Screen& screen) {
  checkSignals();
  waitWhileTooSmall(screen);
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

void TerminalFrontend::setTitle(const std::string& title) {
  programTitle_ = title;
  forceStatus();
}

void TerminalFrontend::passCompleted(const PassReport& report) {
  progress_.passCompleted(report, Clock::now());
  if (panelWanted_) {
    panel_.passCompleted(report);
    panelDump_.add(panel_.newSectionPoints());
  }
  const bool collecting = progress_.running();
  if (collecting != collecting_) forceStatus();
  collecting_ = collecting;
}

void TerminalFrontend::simulationRestarted(const PassReport& start) {
  progress_.restart();
  if (panelWanted_) {
    panel_.restarted(start);
    panelDump_.restarted();
  }
  collecting_ = false;
  forceStatus();
}

void TerminalFrontend::notice(const std::string& text) {
  notices_.add(text, Clock::now());
  forceStatus();
}

void TerminalFrontend::shutdown(const Screen&) {
  session_.write(kPopTitle);
  session_.restore();
  stats_.report();
  finishPanelDump(panelDump_);
}

}  // namespace

std::unique_ptr<Frontend> makeTerminalFrontend(const FrontendOptions& options) {
  // A terminal that cannot move its cursor would show the picture as a stream of escape
  // sequences: refused before it is taken over, with the status of a usage problem.
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") {
    throw FrontendRefused(
        "this terminal (TERM=dumb) cannot show the picture; use a terminal such as xterm, "
        "or --display=headless");
  }
  return std::make_unique<TerminalFrontend>(options);
}

}  // namespace pendula
