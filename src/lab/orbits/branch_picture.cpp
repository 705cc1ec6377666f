#include "lab/orbits/branch_picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace pendula::lab {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::size_t kMaxLine = 4096;

double wrapped(double angle) { return angle - 2 * kPi * std::nearbyint(angle / (2 * kPi)); }

std::runtime_error problem(const std::string& path, std::size_t line, const std::string& why) {
  return std::runtime_error(path + ":" + std::to_string(line) + ": " + why +
                            ": not a branch of pendula continue");
}

// A line of numbers split at its commas.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) out.push_back(field);
  return out;
}

const char* markOf(int code) {
  switch (code) {
    case 1:
      return "fold";
    case 2:
      return "BP";
    case 3:
      return "PD";
    case 4:
      return "torus";
  }
  return "";
}

}  // namespace

BranchFile readBranchCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  BranchFile file;
  std::string line;
  std::size_t number = 0;
  std::map<std::string, std::size_t> column;
  const char* needed[] = {"branch",      "period",     "cycle",  "parameter",
                          "right_angle", "left_angle", "stable", "bifurcation"};
  while (std::getline(in, line)) {
    ++number;
    if (line.size() > kMaxLine) throw problem(path, number, "a line too long");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# parameter ", 0) == 0) {
      std::istringstream words(line.substr(12));
      words >> file.parameter;
      continue;
    }
    if (line.rfind('#', 0) == 0) continue;
    const std::vector<std::string> items = fields(line);
    if (column.empty()) {
      for (std::size_t i = 0; i < items.size(); ++i) column[items[i]] = i;
      for (const char* name : needed) {
        if (!column.count(name)) throw problem(path, number, std::string("no column ") + name);
      }
      continue;
    }
    if (items.size() != column.size()) throw problem(path, number, "a row of another length");
    BranchRow row;
    try {
      row.branch = std::stoi(items[column["branch"]]);
      row.period = std::stoi(items[column["period"]]);
      row.cycle = std::stoi(items[column["cycle"]]);
      row.parameter = std::stod(items[column["parameter"]]);
      row.rightAngle = std::stod(items[column["right_angle"]]);
      row.leftAngle = std::stod(items[column["left_angle"]]);
      row.stable = items[column["stable"]] == "1";
      row.bifurcation = std::stoi(items[column["bifurcation"]]);
    } catch (const std::exception&) {
      throw problem(path, number, "a value that is not a number");
    }
    if (!std::isfinite(row.parameter) || !std::isfinite(row.rightAngle) ||
        !std::isfinite(row.leftAngle)) {
      throw problem(path, number, "a value that is not finite");
    }
    file.rows.push_back(row);
  }
  if (column.empty()) throw problem(path, number, "no header row");
  if (file.rows.empty()) throw problem(path, number, "no points");
  return file;
}

void addBranch(const BranchFile& branch, Figure& figure) {
  // One line a (branch, cycle point) and stability, cut where the parameter turns back so
  // that each piece runs one way along the axis.
  std::map<std::tuple<int, int>, std::vector<const BranchRow*>> curves;
  for (const BranchRow& row : branch.rows) {
    if (row.bifurcation == 0) curves[{row.branch, row.cycle}].push_back(&row);
  }
  bool labelledStable = false, labelledUnstable = false;
  for (int panel = 0; panel < 2 && panel < static_cast<int>(figure.panels.size()); ++panel) {
    Panel& p = figure.panels[panel];
    for (const auto& [key, rows] : curves) {
      LineSeries piece;
      double direction = 0;
      auto flush = [&] {
        if (piece.x.size() >= 2) {
          if (panel == 0 && !piece.dashed && !labelledStable) {
            piece.label = "stable orbit";
            labelledStable = true;
          }
          if (panel == 0 && piece.dashed && !labelledUnstable) {
            piece.label = "unstable orbit";
            labelledUnstable = true;
          }
          // A line runs in order of x.
          if (piece.x.front() > piece.x.back()) {
            std::reverse(piece.x.begin(), piece.x.end());
            std::reverse(piece.y.begin(), piece.y.end());
          }
          p.lines.push_back(piece);
        }
        piece.x.clear();
        piece.y.clear();
        piece.label.clear();
        direction = 0;
      };
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const BranchRow& row = *rows[i];
        const bool dashed = !row.stable;
        const double step = i > 0 ? row.parameter - rows[i - 1]->parameter : 0;
        const bool turns = direction != 0 && step * direction < 0;
        if ((!piece.x.empty() && dashed != piece.dashed) || turns) {
          // The pieces meet: the last point starts the next one too.
          const float lastX = piece.x.empty() ? 0 : piece.x.back();
          const float lastY = piece.y.empty() ? 0 : piece.y.back();
          const bool had = !piece.x.empty();
          flush();
          if (had) {
            piece.x.push_back(lastX);
            piece.y.push_back(lastY);
          }
        }
        if (step != 0) direction = step;
        piece.dashed = dashed;
        piece.colour = DataColour::Black;
        piece.breakAbove = static_cast<float>(kPi);
        piece.x.push_back(static_cast<float>(row.parameter));
        piece.y.push_back(static_cast<float>(wrapped(panel == 0 ? row.rightAngle : row.leftAngle)));
      }
      flush();
    }
    for (const BranchRow& row : branch.rows) {
      if (row.bifurcation == 0 || row.cycle != 0) continue;
      p.marks.push_back(row.parameter);
      p.markLabels.push_back(panel == 0 ? markOf(row.bifurcation) : "");
    }
  }
}

Figure branchFigure(const BranchFile& branch) {
  Figure figure;
  figure.title = "periodic orbits against " + branch.parameter;
  figure.subtitle = "ode model; solid stable, dashed unstable";
  for (const char* angle :
       {"right angle at the section (rad)", "left angle at the section (rad)"}) {
    Panel panel;
    panel.xLabel = branch.parameter;
    panel.yLabel = angle;
    panel.yRange = AxisRange{-kPi, kPi};
    panel.yAngle = true;
    figure.panels.push_back(panel);
  }
  addBranch(branch, figure);
  return figure;
}

}  // namespace pendula::lab
