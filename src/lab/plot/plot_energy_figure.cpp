// The energy picture: the pendula's energies and their total, the work of the drive and
// of friction, and the balance that shows whether they add up: the total's change since
// the first sample less the work ("Δtotal − work"), zero for a good run.
#include <cmath>

#include "lab/plot/plot_energy.h"
#include "lab/plot/plot_kinds.h"
#include "lab/plot/plot_labels.h"

namespace pendula::lab {

FigureResult energyFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = request.steps ? "step" : "time";
  panel.yLabel = "energy";
  for (const LoadedInput& input : inputs) {
    if (!input.trajectory) return {std::nullopt, needsCsv(input, "energy")};
    const Trajectory& run = *input.trajectory;
    EnergySeries e = energiesOf(run, input.values.inputs);
    std::vector<float> x = run.time;
    if (request.steps) {
      for (std::size_t i = 0; i < run.size(); ++i) x[i] = static_cast<float>(run.step[i]);
    }
    struct Part {
      const char* label;
      const char* what;
      std::vector<double>* values;
      DataColour colour;
    };
    const Part parts[] = {
        {"kinetic", "kinetic energy", &e.kinetic, DataColour::Blue},
        {"potential", "potential energy", &e.potential, DataColour::Vermillion},
        {"coupling", "coupling energy", &e.coupling, DataColour::Green},
        {"total", "total energy", &e.total, DataColour::Black},
        {"drive work", "drive work", &e.driveWork, DataColour::Orange},
        {"friction work", "friction work", &e.frictionWork, DataColour::Purple},
        {"Δtotal − work", "balance", &e.balance, DataColour::SkyBlue},
    };
    for (const Part& part : parts) {
      std::size_t beyond = 0;
      std::optional<std::vector<float>> y = drawable(*part.values, beyond);
      if (!y) {
        return {std::nullopt, input.name + ": at step " + std::to_string(run.step[beyond]) +
                                  " the " + part.what + " is " +
                                  shortNumber((*part.values)[beyond]) +
                                  ", beyond the values a picture can draw"};
      }
      LineSeries line;
      line.label = labelFor(part.label, input, inputs.size());
      line.colour = part.colour;
      line.x = x;
      line.y = std::move(*y);
      panel.lines.push_back(std::move(line));
    }
  }
  Figure figure;
  setTitle(figure, "Energy", request, inputs);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

}  // namespace pendula::lab
