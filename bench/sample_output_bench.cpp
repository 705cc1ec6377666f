// Writing the whole sample store, 2 x 32000 angles, as the save dialog writes it
// (eight printed forms a line, CR LF, through the numbered files), against a floor
// that formats the same values with the C library and writes them in one go.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "services/files/files.h"

namespace {

constexpr int kSamples = 2 * 32000;

const std::vector<float>& samples() {
  static const std::vector<float> values = [] {
    std::vector<float> angles(kSamples);
    for (int i = 0; i < kSamples; ++i) angles[i] = 2.5f * std::sin(0.013f * i) + 0.001f * i;
    return angles;
  }();
  return values;
}

std::string scratchFile() {
  return (std::filesystem::temp_directory_path() / "pendula-bench-samples.dat").string();
}

void BM_WriteSamples64000(benchmark::State& state) {
  const std::string path = scratchFile();
  for (auto _ : state) {
    pendula::FileTable files;
    files.openFile(path, 1, pendula::FileMode::Output);
    const auto& values = samples();
    for (int i = 0; i < kSamples; ++i) {
      files.printItem(1, values[i], i % 8 == 7 ? pendula::After::LineEnd : pendula::After::Nothing);
    }
    files.closeAllFiles();
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteSamples64000)->Unit(benchmark::kMillisecond);

void BM_WriteFloor64000(benchmark::State& state) {
  const std::string path = scratchFile();
  std::string text;
  for (auto _ : state) {
    text.clear();
    char item[32];
    const auto& values = samples();
    for (int i = 0; i < kSamples; ++i) {
      const int length = std::snprintf(item, sizeof item, "%.7g ", static_cast<double>(values[i]));
      text.append(item, static_cast<std::size_t>(length));
      if (i % 8 == 7) text += "\r\n";
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
    ::fsync(fd);
    ::close(fd);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteFloor64000)->Unit(benchmark::kMillisecond);

}  // namespace
