// Whole headless runs driven by arbitrary keys: each input byte picks a key from a
// table of everything a user can press, in a fresh temporary directory with a small
// poll budget. Any crash, sanitizer report or status other than 0 or 3 is a finding.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_program.h"

namespace {

// The keys of the run loop, the fields, the file-name entry and a few special keys.
constexpr std::array<const char*, 48> kKeys{
    "E",    "F",       "H",       "N",        "P",           "R",         "+",          "-",
    "2",    "5",       "0",       "1",        "3",           "4",         "6",          "7",
    "8",    "9",       ".",       "Y",        "N",           "y",         "n",          "a",
    "r",    "{Enter}", "{Enter}", "{Enter}",  "{Backspace}", ",",         "\"",         "{Up}",
    "{F1}", "{Esc}",   "{Tab}",   "{Ctrl-C}", "{idle 5}",    "{idle 50}", "{idle 400}", " ",
    "e",    "f",       "h",       "p",        "{Key 0}",     "{Key 255}", "x",          "&"};

std::string keysFrom(const std::uint8_t* data, std::size_t size) {
  std::string keys;
  for (std::size_t i = 0; i < size; ++i) keys += kKeys[data[i] % kKeys.size()];
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 400) return 0;
  static const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("pendula-fuzz-run-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(base);
  // The first byte picks the adapter: a first run on one of the probe paths, or a
  // second run with settings present.
  const char* modes[] = {"12,9,2,3", "9,2,3", "2,3", "3", "none"};
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  if (choice % 6 == 5) {
    std::ofstream("video.dat", std::ios::binary) << " 3             2.7 \r\n";
  }
  const int status =
      pendula::runProgram({"--display=headless", "--keys", keysFrom(data, size), "--modes",
                           modes[choice % 6 == 5 ? 0 : choice % 6], "--max-polls", "20000"});
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(base);
  if (status != 0 && status != 3) std::abort();
  return 0;
}
