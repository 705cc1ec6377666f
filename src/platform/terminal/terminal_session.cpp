// Saving, changing and restoring the terminal's state. The state lives in one static
// record because the signal handlers and the atexit hook need it.
#include "platform/terminal/terminal_session.h"

#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pendula {

namespace {

// Alternate screen, no automatic wrap at the right edge, cursor hidden, colours reset,
// screen cleared.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Colours reset, automatic wrap back, cursor shown, alternate screen left.
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// The other signals whose default action ends the process (the real-time signals
// too, below). They are caught only where that default is in force: one the program
// ignores or handles itself keeps its own disposition.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2,
                                  SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

struct SavedTerminal {
  volatile std::sig_atomic_t active = 0;     // the terminal is taken over
  volatile std::sig_atomic_t resized = 0;    // SIGWINCH came
  volatile std::sig_atomic_t continued = 0;  // SIGCONT came
  int input = -1;
  int output = -1;
  termios saved{};
  termios raw{};
  int realStderr = -1;  // the user's standard error while it is held back
  int heldStderr = -1;  // where standard error goes meanwhile
  struct sigaction previous[NSIG] {};
  bool handlersInstalled = false;
};

SavedTerminal state;

// Async-signal-safe: write(2) only.
void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: the picture and the settings back, nothing else.
void leaveTerminal() {
  writeAll(state.output, kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(state.input, TCSADRAIN, &state.saved);
}

void enterTerminal() {
  tcsetattr(state.input, TCSADRAIN, &state.raw);
  writeAll(state.output, kEnterSequence, sizeof kEnterSequence - 1);
}

// Async-signal-safe: standard error back, and what it received written to it.
void releaseStderr() {
  if (state.realStderr < 0) return;
  dup2(state.realStderr, STDERR_FILENO);
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(state.heldStderr, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  close(state.heldStderr);
  close(state.realStderr);
  state.heldStderr = -1;
  state.realStderr = -1;
}

// Async-signal-safe.
void restoreTerminal() {
  if (!state.active) return;
  state.active = 0;
  leaveTerminal();
  releaseStderr();
}

void restoreAtExit() { restoreTerminal(); }

// A crash or any other signal that ends the process: the terminal first, then the
// end by the same signal, so the exit status tells what happened.
extern "C" void onEndingSignal(int signal) {
  restoreTerminal();
  // The handler in force before (the default, or a sanitizer's) takes the signal as
  // if this one had never been there: re-raised now, it arrives when this returns.
  sigaction(signal, &state.previous[signal], nullptr);
  raise(signal);
}

extern "C" void onStop(int) {
  const int saved = errno;
  if (state.active) leaveTerminal();
  raise(SIGSTOP);
  errno = saved;
}

extern "C" void onContinue(int) { state.continued = 1; }
extern "C" void onResize(int) { state.resized = 1; }

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, &state.previous[signal]);
}

void installHandlers() {
  if (state.handlersInstalled) return;
  state.handlersInstalled = true;
  for (int signal : kCrashSignals) install(signal, onEndingSignal, 0);
  const auto installWhereDefault = [](int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
      install(signal, onEndingSignal, 0);
    }
  };
  for (int signal : kEndingSignals) installWhereDefault(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) installWhereDefault(signal);
  install(SIGTSTP, onStop, SA_RESTART);
  install(SIGCONT, onContinue, SA_RESTART);
  install(SIGWINCH, onResize, 0);  // no SA_RESTART: a sleeping wait wakes to redraw
  std::atexit(restoreAtExit);
}

// Standard error that is the terminal would write into the picture: it is held in a
// memory file and written out when the terminal is given back.
void holdStderr() {
  if (!isatty(STDERR_FILENO)) return;
  const int held = memfd_create("pendula-stderr", MFD_CLOEXEC);
  if (held < 0) return;
  const int real = dup(STDERR_FILENO);
  if (real < 0 || dup2(held, STDERR_FILENO) < 0) {
    close(held);
    if (real >= 0) close(real);
    return;
  }
  state.heldStderr = held;
  state.realStderr = real;
}

}  // namespace

TerminalSession::TerminalSession(int input, int output) : input_(input), output_(output) {
  if (state.active) throw std::runtime_error("the terminal is already in use");
  termios saved{};
  if (tcgetattr(input, &saved) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                             std::strerror(errno));
  }
  termios raw = saved;
  // Every key reaches the program as it is typed: no echo, no line editing, no signals
  // from Ctrl-C or Ctrl-Z (they are keys), no flow control, no CR-to-LF translation.
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | PARMRK);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // a read returns at once, with what there is
  raw.c_cc[VTIME] = 0;
  state.input = input;
  state.output = output;
  state.saved = saved;
  state.raw = raw;
  state.resized = 0;
  state.continued = 0;
  installHandlers();
  if (tcsetattr(input, TCSADRAIN, &raw) != 0) {
    throw std::runtime_error(std::string("cannot change the terminal's settings: ") +
                             std::strerror(errno));
  }
  state.active = 1;
  writeAll(output, kEnterSequence, sizeof kEnterSequence - 1);
  holdStderr();
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::restore() { restoreTerminal(); }

void TerminalSession::write(std::string_view bytes) {
  if (!state.active) return;
  writeAll(output_, bytes.data(), bytes.size());
}

TerminalSession::Size TerminalSession::size() const {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool TerminalSession::takeResize() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

bool TerminalSession::takeContinue() {
  if (!state.continued) return false;
  state.continued = 0;
  if (state.active) enterTerminal();
  return true;
}

void TerminalSession::suspend() {
  if (!state.active) return;
  leaveTerminal();
  // The default action, not the handler of a stop from outside: only the default
  // action is dropped in an orphaned process group.
  struct sigaction standard {
  }, ours{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &ours);
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  state.continued = 0;
  enterTerminal();
}

}  // namespace pendula
