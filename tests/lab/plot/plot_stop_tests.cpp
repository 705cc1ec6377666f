// SIGINT and SIGTERM while plot reads its input: it ends with 128 + the signal, one
// line, no picture and no temporary file. The input is a FIFO that the test holds
// open, so the picture can never be finished before the signal arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "lab/plot/series_input.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

TEST(PlotStop, SigintOrSigtermWhileReadingLeavesNoFile) {
  struct Case {
    int signal;
    const char* output;
    const char* named;
  } cases[] = {
      {SIGINT, "t.png", "SIGINT"},
      {SIGTERM, "t.svg", "SIGTERM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    fs::create_directory(dir / "out");
    const fs::path input = dir / "run.csv";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO does not wait for its reader; the rows
    // wait in it for plot, which then waits for more until the test closes it.
    // Not inherited by plot, which would then hold a writer of its own input.
    const int fifo = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    const std::string rows = std::string(lab::kCollectHeader) + "\n1,0.02,0,3,0,0\n";
    ASSERT_EQ(::write(fifo, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));

    SpawnedProcess::Options options;
    options.directory = dir / "out";
    options.errors = dir / "errors.txt";
    SpawnedProcess plot({PENDULA_BINARY, "plot", "time", input.string(), "-o", c.output}, options);
    ASSERT_TRUE(plot.started());
    // The temporary file beside the picture exists once plot handles the signals.
    ASSERT_TRUE(eventually([&] { return !fs::is_empty(dir / "out"); }));
    plot.signal(c.signal);
    ::close(fifo);
    const std::optional<int> status = plot.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(plot.signalled(), 0);
    EXPECT_EQ(*status, 128 + c.signal);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(readFile(dir / "errors.txt"),
              std::string("Pendula: stopped by ") + c.named + "; no file was written\n");
  }
}

}  // namespace
}  // namespace pendula::testing
