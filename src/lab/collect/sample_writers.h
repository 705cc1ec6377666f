// The formats of a collection's files: the .dat files of the save dialog (eight printed
// forms a line, CR LF, only whole lines) and the CSV of the whole state, per sample or
// at a stroboscopic section of the drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/collect/collect_run.h"
#include "lab/measures/csv_rows.h"
#include "lab/measures/drive_section.h"
#include "lab/record/text_output.h"

namespace pendula::lab {

// Which angle a .dat file holds.
enum class Pendulum { Left, Right };

// Eight printed forms a line, CR LF; the forms of an unfinished last line are not
// written, as in the save dialog.
class DatLines {
 public:
  explicit DatLines(TextOutput& output) : output_(output) {}
  void add(const std::string& printed);

 private:
  TextOutput& output_;
  std::string line_;
  int values_ = 0;
};

// One angle per sample, in the .dat file's lines.
class DatWriter : public SampleObserver {
 public:
  DatWriter(Pendulum pendulum, TextOutput& output) : pendulum_(pendulum), lines_(output) {}
  void sample(std::int64_t n, const SimState& state) override;

 private:
  Pendulum pendulum_;
  DatLines lines_;
};

// The rows of a collection's CSV: one per sample, or per crossing of the drive phase
// `sectionPhase` (mod 2 pi), keeping every `every`-th row, each handed to keep(). A
// section row's state is the cubic Hermite interpolation between the two steps around
// the crossing; its step is the nearer of the two.
class CsvRows : public SampleObserver {
 public:
  CsvRows(std::int64_t every, std::optional<float> sectionPhase)
      : every_(every), phase_(sectionPhase) {}
  void start(const PendulumParams& params, const SimState& state) override;
  void sample(std::int64_t n, const SimState& state) override;

 protected:
  virtual void keep(std::int64_t step, float time, float rightAngle, float rightVelocity,
                    float leftAngle, float leftVelocity) = 0;

 private:
  void row(std::int64_t step, float time, float rightAngle, float rightVelocity, float leftAngle,
           float leftVelocity);
  void sections(std::int64_t n, const SimState& state);

  std::int64_t every_;
  std::optional<float> phase_;
  std::int64_t rows_ = 0;
  PendulumParams params_;
  SimState previous_;
  std::vector<SectionCrossing> points_;
};

// The CSV's rows as text, floats in the shortest form that reads back to the same bits.
class CsvWriter : public CsvRows {
 public:
  // `header` (comment lines) comes before the header row; none by default.
  CsvWriter(TextOutput& output, std::int64_t every, std::optional<float> sectionPhase,
            const std::string& header = "");

 protected:
  void keep(std::int64_t step, float time, float rightAngle, float rightVelocity, float leftAngle,
            float leftVelocity) override;

 private:
  TextOutput& output_;
  std::string text_;
};

}  // namespace pendula::lab
