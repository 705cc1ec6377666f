// A long headless run with random keys from a fixed seed, weighted so that every
// command, dialog and field comes up many times. The keys come from a front-end that
// reads the screen like a user, so the run can go on for millions of polls without
// ending: it answers "Perform another calculation" with Y, and leaves "E" and Ctrl-C
// for the end. The run must then end by itself, with no file left open, every output
// file complete and in the exact format, and memory no larger than early in the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "main/swing2.h"
#include "platform/shared/screen_dump_files.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

struct WeightedKey {
  const char* key;  // "" stands for a run of polls without a key
  double weight;
  int idlePolls;
};

const std::string kNone;
const std::string kUp = std::string("\0", 1) + "H";
const std::string kF1 = std::string("\0", 1) + ";";

const WeightedKey kKeys[] = {
    {"F", 3, 0},    {"H", 3, 0},      {"N", 3, 0},    {"n", 1, 0},      {"P", 3, 0},
    {"R", 2, 0},    {"+", 2, 0},      {"-", 3, 0},    {"2", 4, 0},      {"5", 3, 0},
    {"@", 0.01, 0}, {"&", 0.01, 0},   {"0", 2, 0},    {"1", 3, 0},      {"3", 3, 0},
    {"4", 1, 0},    {"7", 1, 0},      {"9", 1, 0},    {".", 2, 0},      {"y", 2, 0},
    {"Y", 1, 0},    {"\r", 14, 0},    {"\b", 2, 0},   {"a", 1, 0},      {"r", 1, 0},
    {",", 0.4, 0},  {"\"", 0.2, 0},   {"\t", 0.3, 0}, {"\x1b", 0.3, 0}, {"", 5, 20},
    {"", 1, 400},   {"", 0.05, 9000},
};

// The prompts of the pause, the trap, every dialog and every kind of field.
const char* const kPrompts[] = {
    "Press any key to continue",
    "Press 'E' to END",
    "Initial angle = ",
    "Coupling (between 0 and 5) = ",
    "Integration step size = ",
    "Do you want to output values already computed",
    "Number of points to ignore",
    "Number of points to store",
    "Which mass's angle",
    "Enter ASCII filename",
    "Perform another calculation",
};

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

class SoakFrontend : public Frontend {
 public:
  SoakFrontend(long polls, unsigned seed) : budget_(polls), random_(seed) {
    std::vector<double> weights;
    for (const auto& key : kKeys) weights.push_back(key.weight);
    pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  std::string poll(const Screen& screen) override {
    ++polls_;
    if (polls_ % 50000 == 0) memory_.push_back(residentKilobytes());
    if (polls_ > budget_) return ending();
    notePrompt(screen);
    // Now and then a collection is let run its course: defaults for the counts, then
    // no key until the save dialog opens.
    const int arrivals = seen_["Number of points to ignore"];
    if (arrivals != collectionsSeen_) {
      collectionsSeen_ = arrivals;
      quiet_ = random_() % 3 == 0;
    }
    if (quiet_) {
      if (cursorRowHolds(screen, "Which mass's angle")) {
        quiet_ = false;
        return "3";
      }
      if (cursorRowHolds(screen, "Number of points to")) return "\r";
      // Any other prompt (an overflow in the trap, say) ends the quiet spell.
      if (lastPrompt_.empty()) return kNone;
      quiet_ = false;
    }
    if (idle_ > 0) {
      --idle_;
      return kNone;
    }
    // A user who wants to go on answers Y here; the end of the run is the tail's.
    if (cursorRowHolds(screen, "Perform another calculation")) {
      answeringGoOn_ = !answeringGoOn_;
      return answeringGoOn_ ? "y" : "\r";
    }
    const WeightedKey& key = kKeys[pick_(random_)];
    if (key.idlePolls > 0) {
      idle_ = key.idlePolls - 1;
      return kNone;
    }
    const int special = static_cast<int>(random_() % 200);
    if (special == 0) return kUp;
    if (special == 1) return kF1;
    return key.key;
  }
  void idle(const Screen&) override {}
  void sleepFor(std::chrono::microseconds) override {}
  void shutdown(const Screen&) override {}

  long polls() const { return polls_; }
  // How often the run came to each of the prompts of kPrompts.
  const std::map<std::string, int>& promptsSeen() const { return seen_; }
  const std::vector<long>& memory() const { return memory_; }

 private:
  // After the budget: keys that end the program from any state (a field, the line
  // reader, the run loop, a pause, the trap).
  std::string ending() {
    static const char* const tail[] = {"\x03", "\r", "E"};
    return tail[(polls_ - budget_) % 3];
  }

  // Counts each arrival at a prompt once, while the cursor stays on its row.
  void notePrompt(const Screen& screen) {
    std::string current;
    for (const char* prompt : kPrompts) {
      if (cursorRowHolds(screen, prompt)) current = prompt;
    }
    if (!current.empty() && current != lastPrompt_) ++seen_[current];
    lastPrompt_ = current;
  }

  static bool cursorRowHolds(const Screen& screen, const std::string& text) {
    std::string row;
    for (int column = 1; column <= screen.columns(); ++column) {
      row += static_cast<char>(screen.cell(screen.cursorRow(), column));
    }
    return row.find(text) != std::string::npos;
  }

  long budget_;
  long polls_ = 0;
  int idle_ = 0;
  bool answeringGoOn_ = false;
  std::mt19937 random_;
  std::discrete_distribution<std::size_t> pick_;
  std::vector<long> memory_;
  std::map<std::string, int> seen_;
  std::string lastPrompt_;
  bool quiet_ = false;
  int collectionsSeen_ = 0;
};

// Every line: eight printed forms of 32-bit floats, then CR LF.
bool isOutputFile(const std::string& contents) {
  static const std::string value = R"([ -](?:\d(?:\.\d+)?E[+-]\d{2,3}|\d+(?:\.\d+)?|\.\d+) )";
  static const std::regex line("(?:" + value + "){8}\r\n");
  std::size_t start = 0;
  while (start < contents.size()) {
    const std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) return false;
    if (!std::regex_match(contents.substr(start, end + 2 - start), line)) return false;
    start = end + 2;
  }
  return true;
}

TEST(Soak, RandomKeysForALongRun) {
  const char* configured = std::getenv("PENDULA_SOAK_POLLS");
  const long polls = configured ? std::atol(configured) : 400000;
  TempDir dir;
  std::optional<CurrentDirectory> inDir(dir.path());
  writeFile("video.dat", kVgaVideoDat);

  SoakFrontend frontend(polls, 20261222);
  Machine machine(testFonts(), frontend);
  std::ostringstream dumpNotes;  // the screen dumps' notes would only crowd the log
  FileScreenDumper dumper(dir.path(), &dumpNotes);
  machine.dumper = &dumper;
  bool ended = false;
  try {
    Swing2(machine).run();
  } catch (const ProgramEnd&) {
    ended = true;
  }
  inDir.reset();

  EXPECT_TRUE(ended);
  EXPECT_GT(frontend.polls(), polls);
  EXPECT_LT(frontend.polls(), polls + 1000) << "the tail did not end the program";
  EXPECT_EQ(machine.files.openCount(), 0);

  // Under AddressSanitizer freed memory waits in its quarantine before it is used again,
  // so resident memory grows with every allocation for a long while by design; there
  // LeakSanitizer looks for leaks at the end instead.
#if !defined(__SANITIZE_ADDRESS__)
  const auto& memory = frontend.memory();
  if (memory.size() >= 8) {
    const long settled = memory[memory.size() / 4];
    long highest = 0;
    for (std::size_t i = memory.size() / 4; i < memory.size(); ++i) {
      highest = std::max(highest, memory[i]);
    }
    EXPECT_LE(highest, settled + 4096) << "resident memory grew from " << settled << " kB";
  }
#endif

  for (const char* prompt : kPrompts) {
    const auto found = frontend.promptsSeen().find(prompt);
    const int times = found == frontend.promptsSeen().end() ? 0 : found->second;
    std::printf("%6d  %s\n", times, prompt);
    EXPECT_GE(times, polls / 100000) << "\"" << prompt << "\" came up " << times << " times";
  }

  int outputFiles = 0;
  std::uintmax_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "video.dat" || name.rfind("pendula-", 0) == 0 || !entry.is_regular_file()) {
      continue;
    }
    ++outputFiles;
    largest = std::max<std::uintmax_t>(largest, entry.file_size());
    EXPECT_TRUE(isOutputFile(readFile(entry.path()))) << name;
  }
  EXPECT_GT(outputFiles, 0) << "the run wrote no output file";
  // At least one collection ran its course and wrote its samples.
  EXPECT_GT(largest, 1000u);
  std::printf("%d output files, the largest %ju bytes\n", outputFiles, largest);
}

}  // namespace
}  // namespace pendula::testing
