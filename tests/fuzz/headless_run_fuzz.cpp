// Whole headless runs driven by arbitrary key scripts: the first byte picks the screen
// the run starts on (a first run on one of the probe paths, or settings present), the
// rest is a key script. Each run is a fresh program in a fresh temporary directory
// with a small poll budget; the fonts are loaded once. Any crash, sanitizer report or
// escaped exception is a finding.
//
// The program writes the files the user names, so names that reach outside the
// directory are refused unless they are one of a few harmless ones (a missing
// directory, the full and the null device).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "main/swing2.h"
#include "platform/headless/headless_frontend.h"
#include "platform/headless/key_script.h"
#include "services/machine.h"
#include "services/runtime/errors.h"
#include "services/screen/font.h"

namespace {

constexpr long long kPollBudget = 2000;
// Polls after the last key: enough for the program to show what the keys led to, not
// a run of the simulation that no key can change any more.
constexpr long long kPollsAfterTheScript = 100;
// The modes the display accepts on a first run: each probe path of the screen set-up.
const std::set<int> kModes[] = {{12, 9, 2, 3}, {9, 2, 3}, {2, 3}, {3}, {}};
// Typed exactly so: a name with a point gets no extension, so the devices themselves
// are written, never a new file beside them.
constexpr std::string_view kHarmlessPaths[] = {"nodir/x", "/dev/./full", "/dev/./null"};

// True when every line the script types (the keys between two Enters) that holds a
// "/" is exactly one of the harmless paths, and the script writes no snapshots.
bool staysInItsDirectory(const pendula::KeyScript& script) {
  std::string typed;
  const auto harmless = [&] {
    return typed.find('/') == std::string::npos ||
           std::find(std::begin(kHarmlessPaths), std::end(kHarmlessPaths), typed) !=
               std::end(kHarmlessPaths);
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    const pendula::KeyToken token = script[i];
    if (token.kind == pendula::KeyToken::Kind::Snap) return false;
    if (token.kind != pendula::KeyToken::Kind::Key) continue;
    if (token.key == "\r") {
      if (!harmless()) return false;
      typed.clear();
    } else {
      typed += token.key;
    }
  }
  return harmless();
}

const pendula::FontSet& fonts() {
  static const pendula::FontSet loaded = pendula::loadConsoleFonts();
  return loaded;
}

// The headless front-end, ending the run soon after the script's last key.
class FuzzFrontend : public pendula::HeadlessFrontend {
 public:
  explicit FuzzFrontend(pendula::KeyScript keys) : HeadlessFrontend(std::move(keys), kPollBudget) {}
  std::string poll(const pendula::Screen& screen) override {
    if (scriptDone() && ++pollsAfterTheScript_ > kPollsAfterTheScript) {
      throw pendula::PollBudgetExhausted{kPollBudget};
    }
    return HeadlessFrontend::poll(screen);
  }

 private:
  long long pollsAfterTheScript_ = 0;
};

// Runs the program to its end as the process entry does, without the process.
void runProgram(pendula::KeyScript keys, int modeChoice) {
  FuzzFrontend frontend(std::move(keys));
  pendula::Machine machine(fonts(), frontend);
  if (modeChoice < 5) machine.screen.setAcceptedModes(kModes[modeChoice]);
  try {
    const auto program = std::make_unique<pendula::Swing2>(machine);
    program->run();
  } catch (const pendula::ProgramEnd&) {
  } catch (const pendula::PollBudgetExhausted&) {
  }
  machine.files.closeAllQuietly();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2000) return -1;
  pendula::KeyScript keys;
  try {
    keys = pendula::parseKeyScript(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (const pendula::KeyScriptError&) {
    return -1;  // the refusal of bad scripts is the key-script target's work
  }
  if (!staysInItsDirectory(keys)) return -1;

  // In memory where the machine has it: the directory is made and removed every run,
  // and the saves sync their files.
  static const std::filesystem::path base =
      (access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path()) /
      ("pendula-fuzz-run-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(base);
  // 0 ... 4: a first run with these modes accepted; 5: a later run on VGA.
  const int choice = data[0] % 6;
  if (choice == 5) std::ofstream("video.dat", std::ios::binary) << " 3             2.7 \r\n";
  runProgram(std::move(keys), choice);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(base);
  return 0;
}
