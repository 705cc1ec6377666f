// What the ode model's sweep tests share: a sweep's command line, a CSV line's cells
// and numbers, and the check that a grid gives the same bytes for any thread count and
// on every kernel.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "test_support.h"

namespace pendula::testing {

// `pendula sweep --model ode -q`, then `fixed` (the values the test keeps), then `more`.
inline std::vector<std::string> odeSweepArguments(const std::vector<std::string>& fixed,
                                                  const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"sweep", "--model", "ode", "-q"};
  arguments.insert(arguments.end(), fixed.begin(), fixed.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

inline std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> parts;
  std::istringstream fields(line);
  std::string cell;
  while (std::getline(fields, cell, ',')) parts.push_back(cell);
  return parts;
}

// The number a cell holds; a cell that is not one number whole fails the test.
inline double doubleOf(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// The sweep of `grid` (with `fixed`) writes the same CSV and the same HDF5 file with 1, 3
// and 15 threads and on every kernel this machine has.
inline void expectTheSameBytesForAnyThreadsAndEveryKernel(const std::vector<std::string>& fixed,
                                                          const std::vector<std::string>& grid) {
  TempDir dir;
  for (const char* extension : {".csv", ".h5"}) {
    std::string first;
    for (const char* threads : {"1", "3", "15"}) {
      const std::string name = std::string("t") + threads + extension;
      std::vector<std::string> more = grid;
      more.insert(more.end(), {"--threads", threads, "-o", name});
      const RunResult run = runPendula(dir.path(), odeSweepArguments(fixed, more));
      ASSERT_EQ(run.status, 0) << run.stderrText;
      const std::string bytes = readFile(dir / name);
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << name;
    }
    for (const char* kernel : {"scalar", "avx2", "avx512"}) {
      const std::string name = std::string("k") + kernel + extension;
      std::vector<std::string> more = grid;
      more.insert(more.end(), {"-o", name});
      // The program takes the kernel from its environment, which it inherits.
      setenv("PENDULA_KERNEL", kernel, 1);
      const RunResult run = runPendula(dir.path(), odeSweepArguments(fixed, more));
      unsetenv("PENDULA_KERNEL");
      if (run.status != 0 && run.stderrText.find("this CPU has") != std::string::npos) {
        continue;  // a kernel this machine lacks is refused, never run
      }
      ASSERT_EQ(run.status, 0) << kernel << run.stderrText;
      EXPECT_TRUE(readFile(dir / name) == first) << kernel << extension;
    }
    EXPECT_GT(first.size(), 1000u);
  }
}

}  // namespace pendula::testing
