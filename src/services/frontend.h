// The narrow seam between the emulated PC and whatever shows it to the user: a
// front-end shows the emulated screen and feeds keys, and knows nothing else of
// the program.
#pragma once

#include <chrono>
#include <string>

namespace pendula {

class Screen;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Called at every keyboard poll; never waits for input. When `screen` changed since
  // it was last shown, a paced front-end shows it and waits for the next display frame;
  // when it did not change, it returns at once. Returns the next pending key: the empty
  // text, one character, or "\0" followed by the PC scan code of a cursor or function key.
  // When the user closes the window or a termination signal arrives, poll and idle
  // throw ProgramEnd: the program then ends as its normal end does.
  virtual std::string poll(const Screen& screen) = 0;

  // Called between the polls of a loop that waits for a key, after a poll found none:
  // may sleep until the next input event or display frame, so waiting costs no CPU.
  virtual void idle(const Screen& screen) = 0;

  // Lets `duration` pass (the run loop's delay, the pause between two files).
  virtual void sleepFor(std::chrono::microseconds duration) = 0;

  // The program title, shown where the front-end has a title.
  virtual void setTitle(const std::string& title) { (void)title; }

  // The program ends: show the last picture if useful, then give the user's display or
  // terminal back as it was at start-up. Called exactly once, on every way out.
  virtual void shutdown(const Screen& screen) = 0;
};

}  // namespace pendula
