// Everything a batch collection run needs: the ten values of the parameter dialog, the
// point counts, the output files and how the CSV is sampled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lab/base/lab_model.h"
#include "lab/base/model_inputs.h"
#include "lab/step/adaptive/ode_adaptive.h"

namespace pendula::lab {

struct CollectSettings {
  LabModel labModel = LabModel::Program;
  ModelInputs model;    // the program model's values
  OdeInputs odeInputs;  // the ode model's values
  // How the ode model advances: the fixed RK4 step, or an adaptive integrator at this
  // tolerance that reaches the same sample times.
  OdeIntegrator integrator = OdeIntegrator::Rk4;
  double tolerance = kOdeDefaultTolerance;
  std::int64_t ignore = 0;    // transient steps before the first sample
  std::int64_t store = 8000;  // samples
  std::optional<std::string> leftFile = "l-pend.dat";
  std::optional<std::string> rightFile = "r-pend.dat";
  // Whether the angle files' names were given; a default name never replaces a file
  // unless `force` says so.
  bool leftNamed = false;
  bool rightNamed = false;
  bool force = false;
  std::optional<std::string> csvFile;
  // The comment lines the CSV starts with: made from these settings when not set, a
  // record's own when the run is a record's again (none for a record written before
  // CSV files carried their run).
  std::optional<std::string> csvHeader;
  std::int64_t every = 1;  // the CSV keeps every K-th row
  // The CSV holds the drive's section at this phase (a float's value for the program
  // model).
  std::optional<double> sectionPhase;
  std::optional<std::string> recordFile;
  bool referenceStep = false;  // force the reference Runge-Kutta step
  bool quiet = false;          // no progress line
};

}  // namespace pendula::lab
