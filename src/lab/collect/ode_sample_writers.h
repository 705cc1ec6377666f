// The files of a collection in the ode model, in the shapes of the program model's:
// .dat files of eight printed forms a line (the double's printed form, CR LF, only
// whole lines) and the CSV of the whole state per sample or at a section of the drive,
// every double in the shortest form that reads back to its bits. Angles are written
// whole, turns included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/collect/ode_collect_run.h"
#include "lab/collect/sample_writers.h"
#include "lab/measures/ode_section.h"
#include "lab/record/text_output.h"

namespace pendula::lab {

class OdeDatWriter : public OdeSampleObserver {
 public:
  OdeDatWriter(Pendulum pendulum, TextOutput& output) : pendulum_(pendulum), lines_(output) {}
  void sample(std::int64_t n, const OdeState& state) override;

 private:
  Pendulum pendulum_;
  DatLines lines_;
};

// The rows of an ode collection's CSV, as CsvRows chooses them, each handed to keep().
class OdeCsvRows : public OdeSampleObserver {
 public:
  OdeCsvRows(std::int64_t every, std::optional<double> sectionPhase)
      : every_(every), phase_(sectionPhase) {}
  void start(const OdeParams& params, const OdeState& state) override;
  void sample(std::int64_t n, const OdeState& state) override;

 protected:
  virtual void keep(std::int64_t step, double time, const TurnAngle& right, double rightVelocity,
                    const TurnAngle& left, double leftVelocity) = 0;

 private:
  void row(std::int64_t step, double time, const TurnAngle& right, double rightVelocity,
           const TurnAngle& left, double leftVelocity);

  std::int64_t every_;
  std::optional<double> phase_;
  std::int64_t rows_ = 0;
  OdeParams params_;
  OdeState previous_;
  std::vector<OdeCrossing> points_;
};

class OdeCsvWriter : public OdeCsvRows {
 public:
  // `header` (comment lines) comes before the header row; none by default.
  OdeCsvWriter(TextOutput& output, std::int64_t every, std::optional<double> sectionPhase,
               const std::string& header = "");

 protected:
  void keep(std::int64_t step, double time, const TurnAngle& right, double rightVelocity,
            const TurnAngle& left, double leftVelocity) override;

 private:
  TextOutput& output_;
  std::string text_;
};

}  // namespace pendula::lab
