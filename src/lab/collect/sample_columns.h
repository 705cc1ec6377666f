// A collection's CSV rows kept as columns of numbers instead of text (the program
// model's floats, the ode model's doubles with whole angles), for callers that want
// arrays: the same rows as the CSV writer keeps, by the same choice.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lab/collect/ode_sample_writers.h"
#include "lab/collect/sample_writers.h"

namespace pendula::lab {

template <typename Number>
struct SampleColumns {
  std::vector<std::int64_t> step;
  std::vector<Number> time, rightAngle, rightVelocity, leftAngle, leftVelocity;

  void reserve(std::size_t rows) {
    step.reserve(rows);
    for (std::vector<Number>* column :
         {&time, &rightAngle, &rightVelocity, &leftAngle, &leftVelocity}) {
      column->reserve(rows);
    }
  }
};

// The rows a run of `store` samples keeps without a section, every `every`-th: room to
// reserve before it starts.
std::int64_t sampledRows(std::int64_t store, std::int64_t every);

class CsvColumns : public CsvRows {
 public:
  CsvColumns(SampleColumns<float>& columns, std::int64_t every, std::optional<float> sectionPhase)
      : CsvRows(every, sectionPhase), columns_(columns) {}

 protected:
  void keep(std::int64_t step, float time, float rightAngle, float rightVelocity, float leftAngle,
            float leftVelocity) override;

 private:
  SampleColumns<float>& columns_;
};

class OdeCsvColumns : public OdeCsvRows {
 public:
  OdeCsvColumns(SampleColumns<double>& columns, std::int64_t every,
                std::optional<double> sectionPhase)
      : OdeCsvRows(every, sectionPhase), columns_(columns) {}

 protected:
  void keep(std::int64_t step, double time, const TurnAngle& right, double rightVelocity,
            const TurnAngle& left, double leftVelocity) override;

 private:
  SampleColumns<double>& columns_;
};

}  // namespace pendula::lab
