// What `pendula plot` is asked to draw: the kind, the inputs, the picture and the
// run's values given on its command line or by the run's record (for the title, the
// energies and the spectrum's marks).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

enum class PlotKind { Time, Phase, Section, Spectrum, Energy };

// The kind named `name` ("time", "phase", "section", "spectrum", "energy").
std::optional<PlotKind> plotKindNamed(const std::string& name);

// Values of a run from one source: model inputs by their option names
// ("drive-frequency", "step-size", ...) and the model ("ode", "program" or "").
struct RunValues {
  std::map<std::string, double> inputs;
  std::string model;
};

struct PlotRequest {
  PlotKind kind = PlotKind::Time;
  std::vector<std::string> inputs;  // CSV files of collect, or .dat angle files
  std::string output;               // .png, .pdf or .svg
  std::optional<PictureSize> size;  // else the format's default
  bool velocities = false;          // time, spectrum: velocities instead of angles
  bool wrap = false;                // time: angles wrapped to (-pi, pi]
  bool steps = false;               // time: against the step number, not the time
  bool overlay = false;             // phase, section: both pendula in one panel
  // Each input's values come from these options first, then from the record, then from
  // the input's own header, and else are the start-up values (with a note on stderr).
  RunValues options;
  RunValues record;
};

}  // namespace pendula::lab
