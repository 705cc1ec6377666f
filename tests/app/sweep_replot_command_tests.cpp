// `pendula plot orbit|map|curve` through the real binary: a sweep's CSV or HDF5 file draws
// the picture `sweep --plot` drew, byte for byte; in another size, of another measure or
// with other limits; and what is no such file, or no such picture, is one line and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lab/plot/plot_picture_check.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// Sweeps once through the real binary, then has the plot command draw from the saved CSV or HDF5
// file and compares the results. The first tests cover the successful path, from byte-identical
// pictures to changed size, measure and limits and to a dimension that the sweep's file yields
// only on request. The last one feeds plot wrong or damaged files and unsuitable options and
// checks the refusal. Each test works in temporary directories of its own, and the sweep has to
// come before the plot that reads its file. The helper here appends one argument list to another,
// working on its own copy of the first.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// No measure is named when redrawing, so plot must pick from the file the same one that sweep
// drew, even where several were measured.
TEST(SweepReplotCommand, ASweepsFileDrawsItsPictureAgainByteForByte) {
  struct Case {
    const char* what;
    std::vector<std::string> sweep;  // without -o and --plot
    const char* kind;
    const char* picture;
  };
  // Twelve amplitudes with 20 sections each. Range is measured beside section, so the file holds
  // more than the orbit diagram's points.
  const std::vector<std::string> orbit = {"sweep",
                                          "--model",
                                          "program",
                                          "--vary",
                                          "drive-amplitude=0.9:1.5:12",
                                          "--right-friction",
                                          "0.5",
                                          "--drive-frequency",
                                          "0.6667",
                                          "--coupling",
                                          "0.2",
                                          "--sections",
                                          "20",
                                          "--measure",
                                          "section,range"};
  // The cases vary what a file must preserve: one or two varied values, an evenly spaced range or
  // an unsorted list, overflowed points, and one or several measures. Both PNG and SVG output
  // occur.
  const Case cases[] = {
      {"an orbit diagram", orbit, "orbit", "p.png"},
      // Overflowed points: black marks under the data, and the subtitle counts them.
      {"an orbit diagram with overflows",
       {"sweep", "--model", "program", "--vary", "step-size=0.02:3E5:6", "--drive-frequency",
        "0.001", "--sections", "5", "--measure", "section,range"},
       "orbit",
       "p.svg"},
      {"a map of the ode model",
       {"sweep", "--vary", "drive-amplitude=0:2:6", "--vary", "coupling=0:0.4:4", "--store", "400",
        "--right-friction", "0.3", "--measure", "lyapunov,period,range"},
       "map",
       "p.png"},
      {"curves over a list",
       {"sweep", "--vary", "drive-amplitude=1.2,0.4,0.8,1.6", "--store", "400", "--measure",
        "lyapunov,period"},
       "curve",
       "p.png"},
      {"the spectrum's curves",
       {"sweep", "--vary", "drive-amplitude=0.6:1.4:5", "--store", "400", "--right-friction", "0.3",
        "--measure", "spectrum"},
       "curve",
       "p.svg"},
      // Overflowed points: black marks under both panels.
      {"the spectrum's curves with overflows",
       {"sweep", "--vary", "step-size=0.02:3E29:4", "--store", "200", "--measure", "spectrum"},
       "curve",
       "p.png"},
      {"the map of the spectrum's largest exponent",
       {"sweep", "--vary", "drive-amplitude=0:2:4", "--vary", "coupling=0:0.4:3", "--store", "300",
        "--measure", "spectrum"},
       "map",
       "p.png"},
  };
  for (const Case& c : cases) {
    // Every sweep is run again for each file format, since both the file and the reference picture
    // come from the same run. Seven cases in two formats make 14 sweeps.
    for (const char* output : {"s.csv", "s.h5"}) {
      SCOPED_TRACE(std::string(c.what) + " from " + output);
      TempDir dir;
      const RunResult swept =
          runPendula(dir.path(), joined(c.sweep, {"-o", output, "--plot", c.picture}));
      ASSERT_EQ(swept.status, 0) << swept.stderrText;
      // The prefix keeps the reference picture from being overwritten, and the extension stays
      // last, so p.svg is compared with againp.svg in the same format.
      const std::string again = std::string("again") + c.picture;
      const RunResult drawn = runPendula(dir.path(), {"plot", c.kind, output, "-o", again});
      ASSERT_EQ(drawn.status, 0) << drawn.stderrText;
      EXPECT_EQ(drawn.stderrText, "");
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole pictures into the
      // test log.
      EXPECT_TRUE(readFile(dir / again) == readFile(dir / c.picture));
    }
  }
}

TEST(SweepReplotCommand, AnotherSizeMeasureOrLimitsNeedNoSweep) {
  TempDir dir;
  // One sweep serves the whole test: each later plot reads m.h5, and m.png is the reference for
  // the first of them.
  const RunResult swept =
      runPendula(dir.path(), {"sweep", "--vary", "drive-amplitude=0:2:5", "--vary",
                              "coupling=0:0.4:3", "--store", "300", "--measure", "lyapunov,range",
                              "-o", "m.h5", "--plot", "m.png", "--size", "640x480"});
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  EXPECT_EQ(lab::testing::Picture(readFile(dir / "m.png")).width(), 640);
  // The size is given again because the comparison below is byte for byte and the default size is
  // larger than 640 by 480.
  ASSERT_EQ(
      runPendula(dir.path(), {"plot", "map", "m.h5", "-o", "a.png", "--size", "640x480"}).status,
      0);
  EXPECT_TRUE(readFile(dir / "a.png") == readFile(dir / "m.png"));

  // Range was measured but is not what the first picture is compared on; here only the success and
  // the new dimensions are checked.
  const RunResult sized = runPendula(dir.path(), {"plot", "map", "m.h5", "-o", "b.png", "--size",
                                                  "900x700", "--measure", "range"});
  ASSERT_EQ(sized.status, 0) << sized.stderrText;
  const lab::testing::Picture motion(readFile(dir / "b.png"));
  EXPECT_EQ(motion.width(), 900);
  EXPECT_EQ(motion.height(), 700);

  // Other limits give other colours, and the scale runs between them.
  ASSERT_EQ(
      runPendula(dir.path(), {"plot", "map", "m.h5", "-o", "c.svg", "--limits", "-2:3"}).status, 0);
  // SVG is used because its labels can be read as text. The search compares whole labels, so "0.3"
  // does not pass for "3". The value "-2:3" also shows that a limit starting with a dash is taken
  // as the option's value.
  const std::vector<std::string> texts = lab::testing::svgTexts(readFile(dir / "c.svg"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "3"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "-2"), texts.end());
}

// The sweep measures only the spectrum, and plot is asked for the Kaplan-Yorke dimension, which
// follows from those exponents. Equal pictures therefore need the CSV's decimal text to lead to
// the same drawing as the HDF5 numbers.
TEST(SweepReplotCommand, TheDimensionIsDrawnAlikeFromTheCsvAndTheHdf5File) {
  // One varied value gives a curve, titled "against", and two give a map, titled "over".
  const struct {
    std::vector<std::string> vary;
    const char* kind;
    const char* title;
  } cases[] = {
      {{"--vary", "drive-amplitude=0.6:1.4:4"},
       "curve",
       "Kaplan-Yorke dimension against drive amplitude"},
      {{"--vary", "drive-amplitude=0:2:4", "--vary", "coupling=0:0.4:3"},
       "map",
       "Kaplan-Yorke dimension over drive amplitude and coupling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    std::vector<std::string> svgs;
    for (const char* output : {"s.csv", "s.h5"}) {
      // The inner call adds the varied values and the outer one the output, so the two runs of a
      // case differ only in the file they write.
      const RunResult swept = runPendula(
          dir.path(), joined(joined({"sweep", "--store", "300", "--measure", "spectrum"}, c.vary),
                             {"-o", output}));
      ASSERT_EQ(swept.status, 0) << swept.stderrText;
      // The full file name stays in the picture's name, giving s.csv.svg and s.h5.svg, so both
      // exist side by side.
      const std::string svg = std::string(output) + ".svg";
      const RunResult drawn =
          runPendula(dir.path(), {"plot", c.kind, output, "-o", svg, "--measure", "kaplan-yorke"});
      ASSERT_EQ(drawn.status, 0) << drawn.stderrText;
      svgs.push_back(readFile(dir / svg));
    }
    // The title is then looked up in the first picture only, which is enough once the two are
    // known to be equal.
    EXPECT_TRUE(svgs[0] == svgs[1]);
    const std::vector<std::string> texts = lab::testing::svgTexts(svgs[0]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.title), texts.end());
  }
}

TEST(SweepReplotCommand, WhatIsNoSweepsPictureIsOneLineAndStatusTwo) {
  TempDir dir;
  // A sound file of one varied value, three points and one measure. Most refusals below come from
  // asking it for something it does not hold.
  ASSERT_EQ(runPendula(dir.path(), {"sweep", "--vary", "coupling=0:0.4:3", "--store", "200",
                                    "--measure", "lyapunov", "-o", "one.csv"})
                .status,
            0);
  // A sound map of 3 by 2 points with the spectrum, for the refusals that concern only the
  // options.
  ASSERT_EQ(runPendula(dir.path(),
                       {"sweep", "--vary", "coupling=0:0.4:3", "--vary", "drive-amplitude=0:1:2",
                        "--store", "200", "--measure", "spectrum", "-o", "spectrum.h5"})
                .status,
            0);
  writeFile(dir / "text.csv", "hello,world\n1,2\n");
  // It contains the letters HDF, but the first byte is not that of the HDF5 signature, so the name
  // and a partial likeness must not be enough.
  writeFile(dir / "not.h5", "?HDF but not really");
  // A picture that already exists under the output name; every case aims at it, so a refusal that
  // had begun writing would show.
  writeFile(dir / "old.png", "old");
  std::string cut = readFile(dir / "one.csv");
  // Dropping the last 30 bytes damages only the third and last row, which is why the message
  // expected below counts 2 of 3 points.
  cut.resize(cut.size() - 30);
  writeFile(dir / "cut.csv", cut);
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"plot", "map", "one.csv", "-o", "old.png"}, "varies one value: a map needs two"},
      {{"plot", "orbit", "one.csv", "-o", "old.png"}, "holds no section points"},
      {{"plot", "curve", "one.csv", "-o", "old.png", "--measure", "period"},
       "the sweep did not measure period"},
      {{"plot", "curve", "one.csv", "-o", "old.png", "--limits", "1:0"}, "--limits \"1:0\""},
      {{"plot", "curve", "text.csv", "-o", "old.png"}, "names no varied value"},
      {{"plot", "curve", "not.h5", "-o", "old.png"}, "cannot be read as an HDF5 file"},
      {{"plot", "curve", "missing.csv", "-o", "old.png"}, "cannot read"},
      {{"plot", "curve", "cut.csv", "-o", "old.png"}, "ends after 2 of the grid's 3 points"},
      {{"plot", "curve", "one.csv", "-o", "old.png", "--size", "5x5"}, "--size \"5x5\""},
      {{"plot", "curve", "one.csv", "-o", "old.png", "--measure", "spectrum"},
       "the sweep did not measure spectrum"},
      {{"plot", "curve", "one.csv", "-o", "old.png", "--measure", "kaplan-yorke"},
       "the sweep did not measure the spectrum"},
      {{"plot", "map", "spectrum.h5", "-o", "old.png", "--measure", "kaplan-yorke", "--limits",
        "0:1"},
       "limits are of the Lyapunov exponent's scale"},
      {{"plot", "map", "spectrum.h5", "-o", "old.png", "--measure", "lambda"},
       "--measure takes section, lyapunov, period, range, spectrum or kaplan-yorke"},
  };
  for (const auto& c : cases) {
    // The kind and the file name, such as "curve one.csv", are shared by several cases; the
    // printed stderr tells those apart.
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
    const RunResult run = runPendula(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 2);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(run.stderrText.rfind("Pendula: ", 0), 0u) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
    // Exactly one newline means one line of message, with no usage text after it.
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_EQ(readFile(dir / "old.png"), "old");
  }
}

}  // namespace
}  // namespace pendula::testing
