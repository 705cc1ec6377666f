// The save dialog: which pendulum's angles go to an ASCII file, the files themselves
// (eight printed forms a line, CR LF, no header), and the question of another run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "main/swing2.h"
#include "main/value_ranges.h"

namespace pendula {

namespace {

constexpr int kRightRow = 1;  // row 1 of the store: the right pendulum, r-pend.dat
constexpr int kLeftRow = 2;   // row 2: the left pendulum, l-pend.dat
constexpr int kValuesPerLine = 8;
constexpr int kOutputFile = 1;

}  // namespace

std::int32_t Swing2::writeSamples(int row) {
  // Only whole lines are written; the last stepCount mod 8 samples are dropped.
  const std::int32_t samples =
      std::clamp<std::int32_t>(state_.stepCount, 0, SampleStore::kCapacity);
  const std::int32_t lines = samples / kValuesPerLine;
  for (std::int32_t line = 0; line < lines; ++line) {
    for (int k = 1; k <= kValuesPerLine; ++k) {
      const int index = line * kValuesPerLine + k;
      machine_.files.printItem(kOutputFile, store_.sample(row, index),
                               k == kValuesPerLine ? After::LineEnd : After::Nothing);
    }
  }
  return lines * kValuesPerLine;
}

void Swing2::saveDialog() {
  screen_.resetViewport();
  screen_.clearScreen();
  screen_.printItem("   left = 1   right = 2   both = 3", After::LineEnd);
  lineEnds(1);
  screen_.printItem("Press <ENTER> for no save.", After::LineEnd);
  const std::int16_t choice = ask(
      "Which mass's angle do you want to save ? ", [this] { return demtools_.inputDigit(0); },
      ranges::saveChoice);

  // A failure writing or closing a file is an error of this module and goes to the
  // run loop's trap; the message below is printed only once the data reached the disk.
  const auto writeFile = [&](const std::string& defaultName, int row, bool lineEndFirst) {
    const std::string name = demtools_.askFileForWriting(defaultName);
    std::int32_t written = 0;
    try {
      written = writeSamples(row);
    } catch (const RunError&) {
      // File 1 must not stay open after a failed write (a full disk): the next save
      // opens it again, which would otherwise fail as "File already open".
      machine_.files.closeAllQuietly();
      throw;
    }
    machine_.files.closeAllFiles();
    if (lineEndFirst) lineEnds(1);
    screen_.printItem("Created ");
    screen_.printItem(name);
    screen_.printItem(", an ASCII file with");
    screen_.printItem(static_cast<float>(written));
    screen_.printItem("points.", After::LineEnd);
  };

  if (choice == 1 || choice == 3) writeFile("l-pend.dat", kLeftRow, true);
  // Leaves the left file's message readable before the next entry clears the screen.
  if (choice == 3) machine_.frontend.sleepFor(std::chrono::seconds(1));
  if (choice == 2 || choice == 3) writeFile("r-pend.dat", kRightRow, false);

  lineEnds(2);
  screen_.printItem("Press <ENTER> to end.", After::LineEnd);
  screen_.printItem("Perform another calculation (Y or N) ? ");
  if (demtools_.inputYesNo("N") == "N") machine_.endProgram();
}

}  // namespace pendula
