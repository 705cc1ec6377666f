// The sweep pictures of `pendula plot`: orbit, map and curve, drawn from a sweep's file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pendula {

// The options of `plot` that a sweep's picture reads; the kind is orbit, map or curve.
struct SweepPlotOptions {
  std::string kind;
  const std::vector<std::string>* inputs = nullptr;
  std::string output;
  std::string size;     // WIDTHxHEIGHT, or empty for the default
  std::string measure;  // empty for the sweep's own choice
  std::optional<std::string> limits;
  std::string model;  // of a CSV that does not name its run, or empty
};

// Whether `kind` names a sweep's picture.
bool isSweepPlotKind(const std::string& kind);

// Draws it; the exit status of plot.
int runSweepPlotCommand(const SweepPlotOptions& options);

}  // namespace pendula
