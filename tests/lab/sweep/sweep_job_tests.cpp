// Whole sweeps from option texts: the CSV and HDF5 files, the same bytes for any
// number of threads, overflowed points, and bad input or bad files that write nothing.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "lab/sweep/sweep_csv_rows.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;
using pendula::testing::writeFile;

// Keeps empty parts, which the tests count on: "a,,b" at ',' gives three parts, and a text that
// ends in the separator gives an empty last part. A CSV that ends in a newline therefore splits
// into one entry more than it has lines.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The condition finds the next separator and leaves its position in end, which both the body and
  // the step then use; start moves one past it, so separators are in no part.
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  // Runs even when nothing is left, so an empty text gives one empty part and the result has at
  // least one element.
  parts.push_back(text.substr(start));
  return parts;
}

// Reads a number with from_chars, which ignores the locale and rounds to the nearest T, so the
// shortest text of a float or double gives back exactly that value. This is what lets the tests
// compare with EXPECT_EQ instead of a tolerance.
template <class T>
T parsed(const std::string& text) {
  // Stays zero when from_chars finds no number. An empty text passes the check below as well,
  // since its start is its end, so expectSameValues looks for empty fields before it parses.
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

// The sweep that most tests start from and then change: 150 stored steps, three measures and two
// threads. Fields not set here keep the defaults of SweepOptions. As store is set, a test that
// wants sections has to reset it first.
SweepOptions options(const std::filesystem::path& output, std::vector<std::string> vary) {
  SweepOptions o;
  o.vary = std::move(vary);
  o.store = "150";
  o.measures = {"lyapunov", "range", "period"};
  o.output = output.string();
  o.threads = "2";
  return o;
}

// The status of a job with all the text it wrote to its error stream, so that a test can check
// both, including that there was no text.
struct JobRun {
  int status;
  std::string errors;
};

// Runs the job inside the test process with a string stream for its errors. A refusal thus comes
// back as a status and a text.
JobRun sweep(const SweepOptions& o) {
  std::ostringstream errors;
  const int status = runSweepJob(o, errors);
  return {status, errors.str()};
}

// Each row holds the grid values in shortest form and exactly the measures of a run with
// those values.
TEST(SweepJob, CsvRowsHoldEachPointsMeasures) {
  TempDir dir;
  // Three amplitudes by two couplings make six rows. The other inputs that matter, the right
  // velocity and the ignored steps, are set to values that the direct runs below repeat.
  SweepOptions o = options(dir / "map.csv", {"drive-amplitude=0:1:3", "coupling=0.1:0.3:2"});
  o.values[static_cast<int>(SweepValue::RightVelocity)] = "2.5";
  o.ignore = "20";
  ASSERT_EQ(sweep(o).status, kSweepOk);
  const std::vector<std::string> lines =
      split(pendula::testing::withoutCommentLines(readFile(dir / "map.csv")), '\n');
  ASSERT_EQ(lines.size(), 8u);  // header, six rows, the empty rest after the last newline
  EXPECT_EQ(lines[0],
            "drive_amplitude,coupling,lyapunov,right_angle_min,right_angle_max,right_motion,"
            "left_angle_min,left_angle_max,left_motion,period");
  EXPECT_EQ(lines[7], "");
  // The first axis varies slowest: both couplings come under amplitude 0 before 0.5 begins. The
  // texts are the shortest ones that read back as the same float, so 0.1 is not written with
  // further digits.
  const char* grid[6][2] = {{"0", "0.1"},   {"0", "0.3"}, {"0.5", "0.1"},
                            {"0.5", "0.3"}, {"1", "0.1"}, {"1", "0.3"}};
  for (int row = 0; row < 6; ++row) {
    const std::vector<std::string> fields = split(lines[row + 1], ',');
    ASSERT_EQ(fields.size(), 10u) << lines[row + 1];
    EXPECT_EQ(fields[0], grid[row][0]);
    EXPECT_EQ(fields[1], grid[row][1]);
    // The same point measured without the job: the grid values are read back from the row itself,
    // so a value written with too few digits would start a different run and show up in the
    // measures.
    SweepInputs inputs;
    inputs[SweepValue::RightVelocity] = 2.5f;
    inputs[SweepValue::DriveAmplitude] = parsed<float>(fields[0]);
    inputs[SweepValue::Coupling] = parsed<float>(fields[1]);
    // 20 and 150 repeat the ignore and store texts of the sweep, and the three flags ask for its
    // three measures. If one side changes, the other has to follow.
    const PointResult expected = measurePoint(inputs, 20, 150, {true, true, true});
    // The exponent is compared as a double and the range limits as floats, the precision in which
    // each is held; with another type the parsed text could differ from the expected value in its
    // last bits.
    EXPECT_EQ(parsed<double>(fields[2]), expected.lyapunov) << row;
    EXPECT_EQ(parsed<float>(fields[3]), expected.right.min) << row;
    EXPECT_EQ(parsed<float>(fields[4]), expected.right.max) << row;
    EXPECT_EQ(fields[5], testing::motionField(expected.right.kind() == MotionKind::Rotating));
    EXPECT_EQ(parsed<float>(fields[6]), expected.left.min) << row;
    EXPECT_EQ(parsed<float>(fields[7]), expected.left.max) << row;
    EXPECT_EQ(fields[8], testing::motionField(expected.left.kind() == MotionKind::Rotating));
    EXPECT_EQ(fields[9], std::to_string(expected.period));
  }
}

// The axis has the points 0.02, 1e29, 2e29 and 3e29. Overflow at the last three is a result and
// not an error: the job still ends with kSweepOk, and one line gives the count.
TEST(SweepJob, OverflowedPointsAreEmptyAndCounted) {
  TempDir dir;
  SweepOptions o = options(dir / "steps.csv", {"step-size=0.02:3E29:4"});
  o.measures = {"range"};
  const JobRun run = sweep(o);
  EXPECT_EQ(run.status, kSweepOk);
  EXPECT_EQ(run.errors, "Pendula: 3 of 4 grid points overflowed; their values are left empty\n");
  const std::vector<std::string> lines =
      split(pendula::testing::withoutCommentLines(readFile(dir / "steps.csv")), '\n');
  // The header, four rows and the empty part after the last newline.
  ASSERT_EQ(lines.size(), 6u);
  // One axis column and six for the range: minimum, maximum and motion of each pendulum. An
  // overflowed row keeps its grid value and all six commas, so its columns still line up with the
  // header.
  EXPECT_EQ(split(lines[1], ',').size(), 7u);
  EXPECT_EQ(split(lines[1], ',')[6], "0") << lines[1];  // the left pendulum oscillates
  EXPECT_EQ(lines[2], "1e+29,,,,,,");
  EXPECT_EQ(lines[3], "2e+29,,,,,,");
  EXPECT_EQ(lines[4], "3e+29,,,,,,");
}

// The grid has 5 x 3 = 15 points, so the thread counts cover one thread for all of them, an uneven
// share and one thread for each point.
TEST(SweepJob, SameBytesForAnyThreadCount) {
  TempDir dir;
  for (const char* extension : {".csv", ".h5"}) {
    // Starts empty for each extension: the file of one thread becomes the reference that the other
    // two are held against.
    std::string first;
    for (const char* threads : {"1", "3", "15"}) {
      const auto path = dir / (std::string("map-") + threads + extension);
      SweepOptions o = options(path, {"drive-frequency=0.5:1.5:5", "step-size=0.02:4000:3"});
      o.threads = threads;
      ASSERT_EQ(sweep(o).status, kSweepOk) << path;
      const std::string bytes = readFile(path);
      if (first.empty()) {
        first = bytes;
        // Without this, three empty files would count as equal, since each of them would become
        // the reference in turn.
        EXPECT_FALSE(first.empty());
      } else {
        EXPECT_TRUE(bytes == first) << extension << " with " << threads << " threads";
      }
    }
  }
}

// Reads a whole dataset of doubles (converted by the library) with its dimensions.
std::vector<double> readDataset(hid_t file, const char* name, std::vector<hsize_t>& dims) {
  const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
  EXPECT_GE(dataset, 0) << name;
  const hid_t space = H5Dget_space(dataset);
  // The rank has to be known before the extents can be read, so dims is sized first and filled by
  // the next call. What the caller had in it is replaced.
  dims.assign(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space)), 0);
  H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  // The library converts from the stored type to double. Floats widen without loss, so exact
  // comparisons remain possible.
  EXPECT_GE(H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}

std::vector<float> readFloatAttribute(hid_t file, const char* name) {
  const hid_t attribute = H5Aopen(file, name, H5P_DEFAULT);
  EXPECT_GE(attribute, 0) << name;
  const hid_t space = H5Aget_space(attribute);
  std::vector<float> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  // Converts whatever number type the attribute has to float, so that counts and step numbers can
  // be read by the same function as the physical values. The buffer holds as many values as the
  // attribute's dataspace has points.
  H5Aread(attribute, H5T_NATIVE_FLOAT, values.data());
  H5Sclose(space);
  H5Aclose(attribute);
  return values;
}

// The values of every dataset of an HDF5 file against the columns of a CSV file of the
// same sweep.
void expectSameValues(const std::filesystem::path& csv, hid_t file,
                      const std::vector<hsize_t>& shape) {
  const std::vector<std::string> lines = split(pendula::testing::withoutCommentLines(readFile(csv)), '\n');
  const std::vector<std::string> header = split(lines[0], ',');
  // Two entries are not points: the header and the empty part after the last newline.
  const std::size_t points = lines.size() - 2;
  // The leading columns are the axes, one for each dimension of the shape, so the measures start
  // at column shape.size(). Each measure's dataset is found by its CSV column name.
  for (std::size_t column = shape.size(); column < header.size(); ++column) {
    std::vector<hsize_t> dims;
    const std::vector<double> values = readDataset(file, header[column].c_str(), dims);
    EXPECT_EQ(dims, shape) << header[column];
    ASSERT_EQ(values.size(), points);
    // One index serves both files because the CSV rows and the HDF5 values have the same order,
    // with the last axis fastest. For the shape 3 x 4, index 5 is the second value of the second
    // row.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string field = split(lines[i + 1], ',')[column];
      // An overflowed point is an empty field in the CSV and NaN in the HDF5 file. NaN is unequal
      // to itself, so it has to be tested for before the comparisons by value.
      if (field.empty()) {
        EXPECT_TRUE(std::isnan(values[i])) << header[column] << " " << i;
      } else if (field == "oscillating" || field == "rotating") {
        EXPECT_EQ(values[i], field == "rotating" ? 1 : 0) << header[column] << " " << i;
      } else if (header[column] == "lyapunov") {
        EXPECT_EQ(values[i], parsed<double>(field)) << i;
      } else {
        // Narrowed to float before comparing: the text 0.1 read as a double is not the float 0.1
        // widened to double, though both give the same float.
        EXPECT_EQ(static_cast<float>(values[i]), parsed<float>(field)) << header[column] << i;
      }
    }
  }
}

// The HDF5 file holds what the CSV holds: a dataset per measure column over the grid's
// shape, NaN for the overflowed points, whether the runner hands over the grid at once
// or in blocks that start and end inside rows.
TEST(SweepJob, Hdf5DatasetsMatchTheCsv) {
  struct Case {
    std::vector<std::string> vary;
    // The number of points the runner hands over at a time; 0 leaves the choice to the runner.
    std::int64_t blockPoints;
    std::vector<hsize_t> shape;
  };
  // With 12 points in rows of 4, blocks of 5 cover the points 0 to 4, 5 to 9 and 10 to 11, so they
  // begin and end inside rows; blocks of 1 split every row. With one axis of 7 points, blocks of 3
  // leave a last block of a single point.
  const Case cases[] = {
      {{"step-size=0.02:6000:3", "left-velocity=-1:1:4"}, 0, {3, 4}},
      {{"step-size=0.02:6000:3", "left-velocity=-1:1:4"}, 5, {3, 4}},
      {{"step-size=0.02:6000:3", "left-velocity=-1:1:4"}, 1, {3, 4}},
      {{"left-velocity=-1:1:7"}, 3, {7}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The CSV is written with the default blocks whatever the case says, so a fault in how blocks
    // are placed in the HDF5 file cannot appear on both sides and cancel out.
    ASSERT_EQ(sweep(options(dir / "map.csv", c.vary)).status, kSweepOk);
    SweepOptions o = options(dir / "map.h5", c.vary);
    o.blockPoints = c.blockPoints;
    ASSERT_EQ(sweep(o).status, kSweepOk);
    const hid_t file = H5Fopen((dir / "map.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    SCOPED_TRACE(::testing::Message() << c.vary.size() << " axes, blocks of " << c.blockPoints);
    expectSameValues(dir / "map.csv", file, c.shape);
    H5Fclose(file);
  }
}

TEST(SweepJob, Hdf5AttributesDescribeTheGrid) {
  TempDir dir;
  const JobRun run =
      sweep(options(dir / "map.h5", {"step-size=0.02:6000:3", "left-velocity=-1:1:4"}));
  ASSERT_EQ(run.status, kSweepOk);
  // 8 fits the two larger step sizes, 3000.01 and 6000, each with four left velocities. The
  // attribute "overflowed" below has to give the same number.
  EXPECT_NE(run.errors.find("8 of 12"), std::string::npos) << run.errors;
  const hid_t file = H5Fopen((dir / "map.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  std::vector<hsize_t> dims;
  // The expected values are floats widened to double, because the axis is held in float: a plain
  // 0.02 would differ from what is read. The middle one is (0.02 + 6000) / 2 = 3000.01.
  EXPECT_EQ(readDataset(file, "step_size", dims), (std::vector<double>{0.02f, 3000.01f, 6000.0f}));
  EXPECT_EQ(readDataset(file, "left_velocity", dims),
            (std::vector<double>{-1.0f, -1.0f / 3, 1.0f / 3, 1.0f}));
  EXPECT_EQ(readFloatAttribute(file, "left_velocity_from"), (std::vector<float>{-1}));
  EXPECT_EQ(readFloatAttribute(file, "left_velocity_to"), (std::vector<float>{1}));
  EXPECT_EQ(readFloatAttribute(file, "left_velocity_count"), (std::vector<float>{4}));
  // Coupling is neither varied nor set here, so this is its default: the file also records the
  // inputs that the sweep left alone.
  EXPECT_EQ(readFloatAttribute(file, "coupling"), (std::vector<float>{0.2f}));
  EXPECT_EQ(readFloatAttribute(file, "overflowed"), (std::vector<float>{8}));
  EXPECT_EQ(readFloatAttribute(file, "store"), (std::vector<float>{150}));
  // The axes' names in dimension order.
  const hid_t axes = H5Aopen(file, "axes", H5P_DEFAULT);
  // The names are read in the attribute's own type, fixed-length strings of size bytes each, so
  // the library converts nothing and the names lie end to end in the buffer.
  const hid_t type = H5Aget_type(axes);
  const std::size_t size = H5Tget_size(type);
  // Room for exactly two names. H5Aread fills in as many elements as the attribute has, so this
  // factor has to match the number of axes in the grid.
  std::vector<char> names(2 * size);
  H5Aread(axes, type, names.data());
  // A shorter name is padded up to the common size, and one that fills its place may have no
  // terminating zero; strnlen copes with both.
  EXPECT_EQ(std::string(names.data(), strnlen(names.data(), size)), "step_size");
  EXPECT_EQ(std::string(names.data() + size, strnlen(names.data() + size, size)), "left_velocity");
  H5Tclose(type);
  H5Aclose(axes);
  H5Fclose(file);
}

// An axis of 20000 values is more than an HDF5 attribute holds (64 KiB).
TEST(SweepJob, Hdf5KeepsLongAxes) {
  TempDir dir;
  // Even as 4-byte floats, 20000 values take 80000 bytes, above the limit of 65536. One stored
  // step and a single measure keep so many runs short.
  SweepOptions o = options(dir / "long.h5", {"right-angle=-1:1:20000"});
  o.store = "1";
  o.measures = {"range"};
  ASSERT_EQ(sweep(o).status, kSweepOk);
  const hid_t file = H5Fopen((dir / "long.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  std::vector<hsize_t> dims;
  const std::vector<double> angles = readDataset(file, "right_angle", dims);
  ASSERT_EQ(angles.size(), 20000u);
  // Both ends of the axis are the given limits exactly, without an error built up over the 19999
  // intervals.
  EXPECT_EQ(angles[0], -1);
  EXPECT_EQ(angles[19999], 1);
  EXPECT_EQ(readDataset(file, "right_angle_min", dims).size(), 20000u);
  H5Fclose(file);
}

// Bad input: one line, status 2, and no file; an old file under the name is kept.
TEST(SweepJob, BadInputWritesNothing) {
  struct Case {
    std::vector<std::string> vary;
    // Applied to the options after the axes are set, so that each case spoils one otherwise valid
    // sweep.
    std::function<void(SweepOptions&)> change;
    // A piece of the expected message, chosen to show which check refused the input and not merely
    // that one did.
    const char* says;
  };
  const auto none = [](SweepOptions&) {};
  // Some numbers sit just past a limit: 2147483648 is one more than a 32-bit int holds, and
  // 1000001 sections one more than a million. 0:6:3 gives 0, 3 and 6, so "point 2" counts from 0.
  // Two axes of 20000 make 400000000 points. A step of 7000 is refused where other tests run 6000.
  // Sections alone conflict with the store of options(), so the cases aimed at a later check reset
  // store first.
  const Case cases[] = {
      {{"coupling=0:1:1"}, none, "COUNT"},
      {{"coupling=0:6:3"}, none, "point 2 is 6"},
      {{"coupling=1:1:3"}, none, "same value"},
      {{"swing=0:1:3"}, none, "unknown value"},
      {{"coupling=0:1:20000", "drive-amplitude=0:1:20000"}, none, "more than 100000000"},
      {{}, none, "--vary"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.values[4] = "0.5"; }, "also varied"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.values[5] = "0"; }, "--step-size"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.measures = {"sections"}; }, "--measure"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.measures = {}; }, "--measure"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.store = "0"; }, "--store"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.sections = "0"; }, "--sections"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.sections = "1000001"; }, "--sections"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.sections = "5"; }, "cannot both"},
      {{"coupling=0:1:3"},
       [](SweepOptions& o) { o.store.reset(), o.sections = "5", o.values[2] = "0"; },
       "driving frequency"},
      {{"drive-frequency=0:1:3"},
       [](SweepOptions& o) { o.store.reset(), o.sections = "5"; },
       "driving frequency"},
      {{"step-size=0.02:7000:3"}, none, "turns at most 999 times"},
      {{"drive-frequency=1:1E30:3"},
       [](SweepOptions& o) { o.measures = {"range"}, o.sections = "1", o.store.reset(); },
       "turns at most 999 times"},
      {{"coupling=0:1:3"},
       [](SweepOptions& o) { o.measures = {"section"}, o.store = "400000000"; },
       "at most 1000000 are kept"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.ignore = "-1"; }, "--ignore"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.ignore = "2147483648"; }, "--ignore"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.threads = "0"; }, "--threads"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.periodTolerance = "0"; }, "--period-tolerance"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.periodTolerance = "x"; }, "--period-tolerance"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.section = "1e99"; }, "--section"},
      {{"coupling=0:1:3"}, [](SweepOptions& o) { o.output += ".txt"; }, ".csv, .h5 or .hdf5"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "old.csv", "old\n");
    SweepOptions o = options(dir / "old.csv", c.vary);
    c.change(o);
    const JobRun run = sweep(o);
    EXPECT_EQ(run.status, kSweepUsage) << c.says;
    // rfind from position 0 can match at the start alone, so this asks that the text begins with
    // the prefix.
    EXPECT_EQ(run.errors.rfind("Pendula: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    // The first newline has to be the last character, which rules out a second line as well as a
    // missing line end.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(readFile(dir / "old.csv"), "old\n");
    // The old file is the single entry left, so no temporary file and no output under another name
    // remains either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.says;
  }
}

// Two of the sweep's files that are one file: the same name, another spelling of it, or a
// symbolic link to it (also one to a file that does not exist yet, which a write would
// follow) are refused with one line and status 2 before the run; nothing is written or
// removed.
TEST(SweepJob, FilesThatAreOneFileAreRefused) {
  struct Case {
    const char* output;
    const char* plot;        // nullptr: none
    const char* checkpoint;  // nullptr: none
    const char* record;      // nullptr: none
    const char* link;        // a symbolic link made before the sweep, or nullptr
    const char* target;      // what it points to
    const char* says;
  } cases[] = {
      {"out.h5", nullptr, "out.h5", nullptr, nullptr, nullptr,
       "--output and --checkpoint name the same file \"out.h5\""},
      {"./o3.csv", nullptr, "o3.csv", nullptr, nullptr, nullptr,
       "--output and --checkpoint name the same file \"./o3.csv\""},
      {"out.csv", nullptr, "sweep.checkpoint", nullptr, "sweep.checkpoint", "out.csv",
       "--output and --checkpoint"},
      {"here/out.csv", nullptr, "out.csv", nullptr, "here", ".", "--output and --checkpoint"},
      {"out.csv", "map.png", nullptr, nullptr, "map.png", "out.csv", "--output and --plot"},
      {"out.csv", "map.png", "./map.png", nullptr, nullptr, nullptr, "--plot and --checkpoint"},
      {"out.csv", nullptr, nullptr, "run.json", "run.json", "out.csv", "--record and --output"},
      {"out.csv", nullptr, "sweep.checkpoint", "run.json", "run.json", "sweep.checkpoint",
       "--record and --checkpoint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    TempDir dir;
    // The target is stored as given and resolved from the link's own directory, so "out.csv" means
    // the one in dir. In these cases it does not exist yet, and the link dangles.
    if (c.link) std::filesystem::create_symlink(c.target, dir / c.link);
    // Listed after the link is made, so the link belongs to what has to be left in place.
    const std::vector<std::string> before = pendula::testing::namesIn(dir.path());
    // The cases use relative names, and spellings such as "./o3.csv" are part of what is tested,
    // so the sweep has to run from inside the directory.
    pendula::testing::CurrentDirectory inside(dir.path());
    SweepOptions o = options(c.output, {"coupling=0:0.4:3"});
    o.store = "20";
    o.measures = {"lyapunov", "range"};
    if (c.plot) o.plot = c.plot;
    if (c.checkpoint) o.checkpoint = c.checkpoint;
    if (c.record) o.record = c.record;
    const JobRun run = sweep(o);
    EXPECT_EQ(run.status, kSweepUsage);
    EXPECT_EQ(run.errors.rfind("Pendula: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    // Would catch an output created through a dangling link, and a link that was removed or
    // renamed over.
    EXPECT_EQ(pendula::testing::namesIn(dir.path()), before);
  }
}

// Bad paths are file failures with a status of their own, apart from kSweepUsage: the options are
// well formed, and it is opening or writing the file that fails.
TEST(SweepJob, FileFailuresNameTheFile) {
  TempDir dir;
  // A full disk, and a device that an HDF5 file (which is written by seeking) cannot be.
  std::filesystem::create_symlink("/dev/full", dir / "full.csv");
  std::filesystem::create_symlink("/dev/null", dir / "null.h5");
  const std::string cases[] = {(dir / "no-such-dir" / "map.csv").string(),
                               (dir / "no-such-dir" / "map.h5").string(),
                               (dir / "full.csv").string(), (dir / "null.h5").string()};
  for (const std::string& path : cases) {
    const JobRun run = sweep(options(path, {"coupling=0:1:2"}));
    EXPECT_EQ(run.status, kSweepFileFailure) << path;
    // The message quotes the path as the user gave it; for the two links that is the link's name
    // and not the device behind it.
    EXPECT_NE(run.errors.find("\"" + path + "\""), std::string::npos) << run.errors;
  }
  // The sweep does not make missing parent directories.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-dir"));
}

}  // namespace
}  // namespace pendula::lab

namespace pendula::lab {
namespace {

// The program model's float clock bends at t = 64 with the step 0.02; a sweep whose runs
// pass it says so once, in its record too; one whose runs stay below it, or of the ode
// model, says nothing.
TEST(SweepJob, ARunPastTheFloatClocksBendIsNotedOnce) {
  struct Case {
    const char* model;
    const char* store;
    bool noted;
  };
  // The bend lies at 64 / 0.02 = 3200 steps. 3300 steps reach t = 66 and pass it, 3100 end at 62
  // and do not; the ode model runs the longer time and still has nothing to note.
  for (const Case c : {Case{"program", "3300", true}, Case{"program", "3100", false},
                       Case{"ode", "3300", false}}) {
    TempDir dir;
    SweepOptions o = options(dir / "p.csv", {"drive-amplitude=0:1:3"});
    o.model = c.model;
    o.measures = {"range"};
    o.store = c.store;
    o.record = (dir / "p.json").string();
    const JobRun run = sweep(o);
    ASSERT_EQ(run.status, kSweepOk) << run.errors;
    // From 64 on, neighbouring floats are 2^-17 apart, about 7.63e-6. A step of 0.02 is 2621.44 of
    // these and is rounded to 2621, which gives the 0.0199966 in the text.
    const std::string note =
        "the program's float clock advances by 0.0199966 instead of 0.02 from t = 64.0013";
    // Compares the whole error text, so the note has to appear once although three grid points
    // pass the bend. For the quiet cases this shows merely that the text is something else, hence
    // the check for an empty text below.
    EXPECT_EQ(run.errors == "Pendula: note: " + note + "\n", c.noted) << run.errors;
    EXPECT_EQ(readFile(dir / "p.json").find(note) != std::string::npos, c.noted) << c.model;
    if (!c.noted) {
      EXPECT_EQ(run.errors, "") << c.model;
    }
  }
}

}  // namespace
}  // namespace pendula::lab
