// The headless front-end: keys from a key script, nothing shown, no pacing, a poll
// budget, and {snap NAME} dumps of the screen. It is what the end-to-end tests drive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "services/frontend.h"

namespace pendula {

// Thrown by a poll past the run's budget of polls. Deliberately not a RunError nor a
// ProgramEnd (nor a std::exception), so that no handler of the program takes it and it
// reaches the process entry, which ends the run with status 3.
struct PollBudgetExhausted {
  long long polls;  // the budget that was used up
};

class HeadlessFrontend : public Frontend {
 public:
  // `tokens` from parseKeyScript or parseKeyFile; at most `maxPolls` polls are served.
  // Snapshots are written into `snapDirectory`.
  HeadlessFrontend(KeyScript tokens, long long maxPolls, std::filesystem::path snapDirectory = ".");

  // The next key of the script: an {idle N} token answers N polls with no key, a
  // {snap NAME} token is written and passed in the same poll; after the last token
  // every poll finds no key. Past the budget it throws PollBudgetExhausted.
  std::string poll(const Screen& screen) override;

  // Headless runs never wait.
  void idle(const Screen& screen) override;
  void sleepFor(std::chrono::microseconds duration) override;

  // Nothing is shown, so there is nothing to give back.
  void shutdown(const Screen& screen) override;

  long long polls() const { return polls_; }
  // True once every token has been used.
  bool scriptDone() const { return next_ >= tokens_.size(); }

 private:
  // Writes NAME.txt and NAME.png of `screen`; a failure is one line on stderr.
  void snap(const Screen& screen, const std::string& name) const;

  KeyScript tokens_;
  std::size_t next_ = 0;
  long idleLeft_ = -1;  // polls left of the current {idle N}; -1 when not started
  long long maxPolls_;
  long long polls_ = 0;
  std::filesystem::path snapDirectory_;
};

// Writes the screen's text dump (Screen::textDump) to `path`, as writeDumpFile does: a
// target that is not a regular file is refused, and a failure leaves no file; "-" and
// /dev/stdout are standard output. On failure returns false and, when `error` is given,
// says why.
bool writeTextDump(const Screen& screen, const std::string& path, std::string* error = nullptr);

}  // namespace pendula
