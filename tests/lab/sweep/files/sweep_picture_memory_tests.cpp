// The orbit diagram of many section points: its memory is the picture's, however many
// points arrive, and the points counted as they arrive draw the picture that the points
// themselves draw, byte for byte, with overflow marks or without, in every format.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "lab/figure/plot_render.h"
#include "lab/measures/wrap_angle.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/sweep_job.h"

namespace {

// The bytes this test program holds through operator new, counted by the allocator's own
// sizes.
std::atomic<long long> liveBytes{0};

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  liveBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace pendula::lab {
namespace {

SweepSettings orbitSettings(const std::string& vary) {
  SweepOptions options;
  options.vary = {vary};
  options.measures = {"section"};
  options.output = "orbit.csv";
  options.threads = "1";
  return sweepSettingsFrom(options);
}

// The section points of point i: angles spread over several turns, so that some wrap.
std::vector<SectionRow> crossingsOf(std::int64_t i, int count) {
  std::vector<SectionRow> rows;
  for (int k = 0; k < count; ++k) {
    const double a = std::sin(0.37 * k + 0.011 * static_cast<double>(i)) * 5;
    rows.push_back({k, 0.5 * k, a, 0, -0.6 * a + 0.1 * static_cast<double>(k % 7), 0});
  }
  return rows;
}

TEST(SweepPictureMemory, AnOrbitDiagramHoldsThePictureNotItsPoints) {
  const SweepSettings settings = orbitSettings("drive-amplitude=0:1.5:2000");
  SweepPicture picture("orbit.png", settings);
  // The first block makes the picture's counts; the rest of 2000 points of 1000 section
  // points each arrive in blocks, as from a sweep: two million points, 32 MB as float
  // pairs.
  const auto blockAt = [](std::int64_t first) {
    std::vector<PointResult> block(100);
    for (std::int64_t i = 0; i < 100; ++i) block[i].sections = crossingsOf(first + i, 1000);
    return block;
  };
  picture.add(0, blockAt(0));
  const long long before = liveBytes.load();
  for (std::int64_t first = 100; first < 2000; first += 100) {
    picture.add(first, blockAt(first));
  }
  const long long grown = liveBytes.load() - before;
  EXPECT_LT(grown, 1 << 20) << grown << " bytes held after two million points";
}

// The same figure with its points in x and y, as a series of points draws them.
Figure withPoints(Figure figure, const SweepSettings& settings,
                  const std::vector<std::vector<SectionRow>>& rows,
                  const std::vector<bool>& overflowedAt) {
  for (int side = 0; side < 2; ++side) {
    PointSeries& series = figure.panels[side].points[0];
    series.counts.reset();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (overflowedAt[i]) continue;
      const float value = settings.grid.axes[0].at(static_cast<std::int64_t>(i));
      for (const SectionRow& c : rows[i]) {
        series.x.push_back(value);
        series.y.push_back(wrapAngle(static_cast<float>(side == 0 ? c.rightAngle : c.leftAngle)));
      }
    }
  }
  return figure;
}

TEST(SweepPictureMemory, CountedPointsDrawThePictureOfThePoints) {
  const SweepSettings settings = orbitSettings("drive-amplitude=0.05:1.5:300");
  struct Case {
    const char* name;
    std::optional<PictureSize> size;
    bool overflow;
  } cases[] = {
      {"orbit.png", std::nullopt, false},
      {"orbit.png", PictureSize{900, 700}, true},
      {"orbit.svg", std::nullopt, true},
      {"orbit.pdf", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepPictureChoice choice;
    choice.size = c.size;
    SweepPicture picture(c.name, settings, choice);
    std::vector<std::vector<SectionRow>> rows(300);
    std::vector<bool> overflowedAt(300, false);
    std::vector<PointResult> results(300);
    for (std::int64_t i = 0; i < 300; ++i) {
      rows[i] = crossingsOf(i, 400);
      results[i].sections = rows[i];
      if (c.overflow && i % 97 == 5) {
        overflowedAt[i] = true;
        results[i].overflowed = true;
      }
    }
    picture.add(0, std::span(results).first(120));
    picture.add(120, std::span(results).subspan(120));
    const Figure counted = picture.figure();
    const RenderResult drawn = renderFigure(counted, picture.format(), picture.size());
    const RenderResult reference = renderFigure(withPoints(counted, settings, rows, overflowedAt),
                                                picture.format(), picture.size());
    ASSERT_EQ(drawn.error, "");
    if (picture.format() == PictureFormat::Pdf) {
      // A PDF holds the time it was made: its size, and the layer of points, agree.
      EXPECT_EQ(drawn.bytes.size(), reference.bytes.size());
    } else {
      EXPECT_TRUE(drawn.bytes == reference.bytes);
    }
  }
}

}  // namespace
}  // namespace pendula::lab
