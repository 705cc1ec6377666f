// A continued branch written as HDF5: every dataset holds the CSV's column to the bit, the
// attributes name the run, and `plot branch` draws the file as it draws the CSV of the same
// branch, refusing a file that is no branch in one line.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

// The order is that of the CSV's fields: csvColumns fills by position and never looks at the
// header's names, while the HDF5 side is opened by these names. A column moved here would be
// compared with another column's values.
const std::vector<std::string> kColumns = {
    "branch",           "period",           "cycle",
    "parameter",        "right_angle",      "right_velocity",
    "left_angle",       "left_velocity",    "stable",
    "bifurcation",      "multiplier1_real", "multiplier1_imag",
    "multiplier2_real", "multiplier2_imag", "multiplier3_real",
    "multiplier3_imag", "multiplier4_real", "multiplier4_imag"};

// The CSV's rows as doubles, column by column.
std::vector<std::vector<double>> csvColumns(const std::string& text) {
  // Sized before any line is read, so a CSV without rows still gives a vector for each name, only
  // empty.
  std::vector<std::vector<double>> columns(kColumns.size());
  std::istringstream lines(text);
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    // Tested before the header flag, so that a comment above the header is not taken for the
    // header.
    if (line.starts_with("#")) continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream cells(line);
    std::string cell;
    // An empty cell between two commas is read as 0, but a line that ends in a comma yields no
    // last cell, which leaves that column shorter than the others. Cells past the last known
    // column are dropped.
    for (std::size_t c = 0; std::getline(cells, cell, ','); ++c) {
      if (c < columns.size()) columns[c].push_back(std::strtod(cell.c_str(), nullptr));
    }
  }
  return columns;
}

// The values of a dataset as doubles, converted by HDF5 from whatever numeric type is stored, so
// that integer and real columns compare alike. A missing dataset gives an empty vector, which the
// caller sees as a wrong length.
std::vector<double> datasetValues(hid_t file, const std::string& name) {
  const hid_t dataset = H5Dopen2(file, name.c_str(), H5P_DEFAULT);
  if (dataset < 0) return {};
  const hid_t space = H5Dget_space(dataset);
  std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  if (!values.empty()) {
    H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  }
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}

// A fixed-length text attribute, or "" if there is none. The size of its type is taken as the
// length of the text, which would not hold for a variable-length string.
std::string textAttribute(hid_t owner, const char* name) {
  if (H5Aexists(owner, name) <= 0) return "";
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  std::string text(H5Tget_size(type), '\0');
  H5Aread(attribute, type, text.data());
  H5Tclose(type);
  H5Aclose(attribute);
  // The stored size may count a terminator or padding, so the text ends at the first NUL; without
  // one, find gives npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

// A missing attribute gives -1, as does a failed read. No value expected below is negative,
// whereas a fallback of 0 would let a missing section_phase pass.
double doubleAttribute(hid_t owner, const char* name) {
  if (H5Aexists(owner, name) <= 0) return -1;
  double value = -1;
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  H5Aread(attribute, H5T_NATIVE_DOUBLE, &value);
  H5Aclose(attribute);
  return value;
}

// The same run each time but for the output's name, whose extension decides between CSV and HDF5.
std::vector<std::string> continueCommand(const std::string& output) {
  return {PENDULA_BINARY, "continue",
          "--vary",       "drive-amplitude=1.3:1.38",
          "--settle",     "400",
          "--switch",     "--right-friction",
          ".5",           "--left-friction",
          ".5",           "--drive-frequency",
          ".6667",        "-o",
          output};
}

// The branch is computed twice, once for each format, so equal bits also need the continuation to
// repeat itself exactly.
TEST(BranchHdf5, HoldsTheCsvsColumnsToTheBitAndNamesTheRun) {
  testing::TempDir dir;
  const std::string csv = (dir / "branch.csv").string(), h5 = (dir / "branch.h5").string();
  ASSERT_EQ(testing::runCommand(continueCommand(csv)).status, 0);
  const testing::CommandResult written = testing::runCommand(continueCommand(h5));
  ASSERT_EQ(written.status, 0) << written.output;
  const std::vector<std::vector<double>> expected = csvColumns(testing::readFile(csv));
  // Without rows the comparisons below would pass on nothing.
  ASSERT_GT(expected[0].size(), 10u);

  const hid_t file = H5Fopen(h5.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  bool doubled = false;
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    const std::vector<double> values = datasetValues(file, kColumns[c]);
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the same row.
    ASSERT_EQ(values.size(), expected[c].size()) << kColumns[c];
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Comparing bits tells 0 from -0 and lets a NaN equal itself, neither of which == on doubles
      // would do.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]),
                std::bit_cast<std::uint64_t>(expected[c][i]))
          << kColumns[c] << " row " << i << ": " << values[i] << " against " << expected[c][i];
    }
    if (kColumns[c] == "bifurcation") {
      // Code 3 marks a period doubling; one such row anywhere in the column is enough.
      for (const double code : values) doubled = doubled || code == 3;
    }
    const hid_t dataset = H5Dopen2(file, kColumns[c].c_str(), H5P_DEFAULT);
    EXPECT_FALSE(textAttribute(dataset, "units").empty()) << kColumns[c];
    H5Dclose(dataset);
  }
  EXPECT_TRUE(doubled) << "the range holds a period doubling";
  EXPECT_EQ(textAttribute(file, "program"), "pendula " PENDULA_VERSION);
  EXPECT_EQ(textAttribute(file, "parameter"), "drive-amplitude");
  // Exact equality holds because the command line's 1.3 and the literal here are the same decimal,
  // rounded to the same double.
  EXPECT_EQ(doubleAttribute(file, "from"), 1.3);
  EXPECT_EQ(doubleAttribute(file, "to"), 1.38);
  EXPECT_EQ(doubleAttribute(file, "right_friction"), .5);
  EXPECT_EQ(doubleAttribute(file, "drive_frequency"), .6667);
  EXPECT_EQ(doubleAttribute(file, "section_phase"), 0);
  // Compared with 0 and not merely "not positive", as H5Aexists returns a negative value when the
  // query itself fails.
  EXPECT_EQ(H5Aexists(file, "drive_amplitude"), 0) << "the followed value is no fixed value";
  H5Fclose(file);
}

TEST(BranchHdf5, AnUnwritableNameFailsAndLeavesNoFile) {
  testing::TempDir dir;
  // The directory "no" is never created, so the output cannot be opened; the empty listing
  // afterwards also rules out a directory or a temporary file left behind.
  const testing::RunResult unwritable =
      testing::runCapturing(continueCommand((dir / "no" / "branch.h5").string()));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.output().find("cannot write"), std::string::npos) << unwritable.output();
  EXPECT_TRUE(testing::namesIn(dir.path()).empty());
}

TEST(BranchHdf5, PlotBranchDrawsTheHdf5FileAsTheCsvOfTheSameBranch) {
  testing::TempDir dir;
  const std::string csv = (dir / "branch.csv").string(), h5 = (dir / "branch.h5").string();
  ASSERT_EQ(testing::runCommand(continueCommand(csv)).status, 0);
  ASSERT_EQ(testing::runCommand(continueCommand(h5)).status, 0);
  for (const char* picture : {"p.png", "p.svg"}) {
    const std::string fromCsv = (dir / (std::string("csv-") + picture)).string();
    const std::string fromHdf5 = (dir / (std::string("h5-") + picture)).string();
    const testing::RunResult a =
        testing::runCapturing({PENDULA_BINARY, "plot", "branch", csv, "-o", fromCsv});
    ASSERT_EQ(a.status, 0) << a.output();
    const testing::RunResult b =
        testing::runCapturing({PENDULA_BINARY, "plot", "branch", h5, "-o", fromHdf5});
    ASSERT_EQ(b.status, 0) << b.output();
    EXPECT_EQ(b.output(), "");
    const std::string bytes = testing::readFile(fromHdf5);
    // Two empty or truncated pictures would be equal too, hence the minimum size.
    EXPECT_GT(bytes.size(), 1000u) << picture;
    // Equality inside EXPECT_TRUE keeps the picture's bytes out of a failure message. Equal bytes
    // also mean that nothing in the picture may depend on the input's name or format.
    EXPECT_TRUE(bytes == testing::readFile(fromCsv)) << picture;
  }
}

TEST(BranchHdf5, AnHdf5FileThatIsNoBranchIsOneLineAndStatusTwo) {
  testing::TempDir dir;
  const std::string good = (dir / "branch.h5").string();
  ASSERT_EQ(testing::runCommand(continueCommand(good)).status, 0);
  // A branch with one column cut short, and one without its parameter's name.
  const auto copyWith = [&](const std::string& name, const auto& change) {
    const std::string path = (dir / name).string();
    // Each change is made to a fresh copy, so `good` stays whole for the next one. The copy is
    // closed before its path is returned, because another process reads it.
    testing::writeFile(path, testing::readFile(good));
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    change(file);
    H5Fclose(file);
    return path;
  };
  const std::string cut = copyWith("cut.h5", [](hid_t file) {
    // The old link has to go first: H5Dcreate2 fails on a name already in use. The new column has
    // two values against the many of the other columns.
    H5Ldelete(file, "left_angle", H5P_DEFAULT);
    const hsize_t two = 2;
    const double values[2] = {0, 0};
    const hid_t space = H5Screate_simple(1, &two, nullptr);
    const hid_t dataset = H5Dcreate2(file, "left_angle", H5T_IEEE_F64LE, space, H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
    H5Dclose(dataset);
    H5Sclose(space);
  });
  const std::string unnamed =
      copyWith("unnamed.h5", [](hid_t file) { H5Adelete(file, "parameter"); });
  // A well-formed HDF5 file of another command, to be refused for its content and not for its
  // format.
  const std::string sweepless = (dir / "sweep.h5").string();
  ASSERT_EQ(testing::runCommand({PENDULA_BINARY, "sweep", "--vary", "coupling=0:0.4:3", "--store",
                                 "100", "--measure", "lyapunov", "-o", sweepless})
                .status,
            0);
  testing::writeFile(dir / "text.h5", "no HDF5 at all");
  const struct {
    std::string input;
    const char* says;
  } cases[] = {
      {cut, "left_angle has another length than branch"},
      {unnamed, "no text attribute parameter"},
      {sweepless, "not a branch of pendula continue"},
      {(dir / "text.h5").string(), "cannot be read as an HDF5 file"},
  };
  // One name serves all cases, as none of them may create it; a picture left by one case would
  // fail the later ones too.
  const std::string picture = (dir / "p.png").string();
  for (const auto& c : cases) {
    const testing::RunResult plotted =
        testing::runCapturing({PENDULA_BINARY, "plot", "branch", c.input, "-o", picture});
    EXPECT_EQ(plotted.status, 2) << c.input;
    const std::string said = plotted.output();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // HDF5 by default prints a stack of several lines when a call fails, so the count also catches
    // that reaching the user.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(std::filesystem::exists(picture)) << c.input;
  }
}

}  // namespace
}  // namespace pendula::lab
