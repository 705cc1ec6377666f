// What `pendula plot` is asked to draw: the kind, the inputs, the picture and the
// run's parameters (for the title, the energies and the spectrum's marks).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

enum class PlotKind { Time, Phase, Section, Spectrum, Energy };

// The kind named `name` ("time", "phase", "section", "spectrum", "energy").
std::optional<PlotKind> plotKindNamed(const std::string& name);

struct PlotRequest {
  PlotKind kind = PlotKind::Time;
  std::vector<std::string> inputs;  // CSV files of collect, or .dat angle files
  std::string output;               // .png, .pdf or .svg
  std::optional<PictureSize> size;  // else the format's default
  bool velocities = false;          // time, spectrum: velocities instead of angles
  bool wrap = false;                // time: angles wrapped to (-pi, pi]
  bool steps = false;               // time: against the step number, not the time
  bool overlay = false;             // phase, section: both pendula in one panel
  PendulumParams params = defaultParams();
  // The model of the run, named in the subtitle when known: "ode" or "program".
  std::string model;

  static PendulumParams defaultParams() {
    PendulumParams params;
    SimState state;
    setDefaults(params, state);
    return params;
  }
};

}  // namespace pendula::lab
