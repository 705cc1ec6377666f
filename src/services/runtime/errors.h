// Numbered run-time errors: raising them, one handler slot per module, the
// three ways a handler ends, and the hand-over to the unrecoverable report.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pendula {

// The source line of a call, taken where the call is written: the default argument
// `SourceLine::here()` is evaluated at the caller.
struct SourceLine {
  unsigned value;
  static constexpr SourceLine here(unsigned line = __builtin_LINE()) { return {line}; }
  constexpr unsigned line() const { return value; }
};

// A run-time error in flight. `line` is the source line of the place that raised it.
struct RunError {
  int code;
  unsigned line;
};

// Thrown once the program has ended (files closed); the process entry catches it,
// restores the user's screen and exits with status 0.
struct ProgramEnd {};

// Raises the run-time error `code`; a code of 0 or above 255 raises 5 instead.
[[noreturn]] void raiseError(int code,
                             SourceLine where = SourceLine::here());

// The two modules of the program, each with its own handler slot.
enum class ModuleId { Swing2 = 1, Demtools = 2 };

// The module's name as the unrecoverable report shows it: "SWING2", "DEMTOOLS".
std::string_view moduleName(ModuleId module);

// The text of an error code; "Unprintable error" for codes without a text.
std::string_view errorText(int code);

// The report line of an unrecoverable error, e.g.
// "Overflow in module SWING2   at address 0001:00A3".
std::string unrecoverableReportLine(int code, ModuleId module, unsigned line);

class ErrorSystem {
 public:
  using Handler = std::function<void()>;
  // Shows the unrecoverable report and ends the program; must not return.
  using Reporter = std::function<void(int code, ModuleId module, unsigned line)>;

  // How a guarded statement came to an end.
  enum class Outcome { Completed, ContinuedNext, ContinuedAt };
  struct Result {
    Outcome outcome;
    int point;  // the resume point of `continueAt`
  };

  void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  // Fills the slot of `module` with `handler`, or empties it with nullptr. A handler
  // that empties its own slot while it runs makes the current error unrecoverable.
  void trapErrors(ModuleId module, Handler handler);

  // The code of the error being handled, 0 when none is.
  int errorCode() const { return code_; }
  bool handlerRunning() const { return handlerRunning_; }

  // The three normal ends of a handler: they clear the code and the running flag and
  // leave the handler at once. Each raises 20 when no handler is running.
  [[noreturn]] void retry();
  [[noreturn]] void continueNext();
  [[noreturn]] void continueAt(int point);

  // Runs `statement` of `module`. An error raised in it goes to the module's handler,
  // which may retry the statement (it runs again), go on after it (ContinuedNext) or
  // name a resume point (ContinuedAt) for the caller to go to. An error the handler
  // cannot take ends the program through the reporter.
  template <class Statement>
  Result guard(ModuleId module, Statement&& statement,
               SourceLine where = SourceLine::here()) {
    for (;;) {
      try {
        statement();
        return {Outcome::Completed, 0};
      } catch (const RunError& error) {
        const Result result = handle(module, error, where.line());
        if (result.outcome == Outcome::Completed) continue;  // retry
        return result;
      }
    }
  }

  // Hands `error`, raised in `module`'s statement at `line`, to the module's handler.
  // Returns Completed for a retry. Used by `guard` and by loops with their own resume.
  Result handle(ModuleId module, const RunError& error, unsigned line);

  // Ends the program with the unrecoverable report of `code`.
  [[noreturn]] void unrecoverable(int code, ModuleId module, unsigned line);

  // Back to the start-up state: slots empty, no error, no handler running.
  void reset();

 private:
  struct HandlerEnd {
    Outcome outcome;
    int point;
  };
  Handler& slot(ModuleId module) { return module == ModuleId::Swing2 ? swing2_ : demtools_; }

  Handler swing2_;
  Handler demtools_;
  Reporter reporter_;
  int code_ = 0;
  bool handlerRunning_ = false;
  ModuleId module_ = ModuleId::Swing2;
  unsigned line_ = 0;
};

}  // namespace pendula
