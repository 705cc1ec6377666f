// What the kinds of picture share: the names of inputs in labels, the title and its
// subtitle, and the one check that a computed series can be drawn.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/plot/plot_kinds.h"

namespace pendula::lab {

// The file name without its folders.
std::string baseName(const std::string& path);

// A label for a series of `input`; with several inputs the file tells them apart.
std::string labelFor(const std::string& what, const LoadedInput& input, std::size_t inputs);

// The message for a .dat file given to a kind that needs a CSV.
std::string needsCsv(const LoadedInput& input, const char* kind);

// A value as the program prints it (".5", "1E+22"), without the sign's blank.
std::string shortNumber(double value);

// The title says what the picture shows and of which files; the subtitle names the
// model and the values that differ from their start-up values, where every input
// agrees on them.
void setTitle(Figure& figure, const std::string& what, const PlotRequest& request,
              const std::vector<LoadedInput>& inputs);

// `values` as the floats a figure holds, or nothing when one of them lies beyond the
// float range (its index in `beyond`).
std::optional<std::vector<float>> drawable(const std::vector<double>& values, std::size_t& beyond);

}  // namespace pendula::lab
