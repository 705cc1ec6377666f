// Gathering a sweep's results into its picture, and drawing it through the plot code.
#include "lab/sweep/files/sweep_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lab/figure/plot_render.h"
#include "lab/measures/wrap_angle.h"
#include "lab/sweep/files/sweep_colours.h"
#include "lab/sweep/files/sweep_output.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = M_PI;

// "drive-amplitude" as "drive amplitude".
std::string nameOf(SweepValue value) {
  std::string name = infoOf(value).option;
  std::replace(name.begin(), name.end(), '-', ' ');
  return name;
}

// The lowest and highest value of an axis, as stored; a single value grows about itself.
AxisRange valuesOf(const GridAxis& axis) {
  const double low = axis.lowest(), high = axis.highest();
  if (low == high) {
    const double half = std::max(std::fabs(high) * 0.1, 1e-3);
    return {low - half, high + half};
  }
  return {low, high};
}

bool measured(const SweepMeasures& m, const std::string& name) {
  return (name == "section" && m.section) || (name == "lyapunov" && m.lyapunov) ||
         (name == "period" && m.period) || (name == "range" && m.range);
}

AxisRange padded(AxisRange range, double fraction) {
  const double pad = (range.max - range.min) * fraction;
  return {range.min - pad, range.max + pad};
}

// Where the overflow marks go: a strip under the data.
struct MarkRow {
  float bottom, top;
};

// A data range with room at its bottom for a row of overflow marks.
AxisRange withMarkRow(AxisRange range, bool room, MarkRow& row) {
  const double span = range.max - range.min;
  row = {static_cast<float>(range.min - 0.08 * span), static_cast<float>(range.min - 0.02 * span)};
  if (room) range.min -= 0.1 * span;
  return range;
}

// The range of the finite values, padded; a constant grows about itself.
AxisRange dataRange(const std::vector<double>& values) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (!std::isfinite(low)) return {-1, 1};
  if (high - low <= 1e-12 * std::max(1.0, std::fabs(high))) {
    const double half = std::max(std::fabs(high) * 0.1, 1e-3);
    return {low - half, high + half};
  }
  return padded({low, high}, 0.06);
}

// A short upright stroke at each value: a path cut wherever x moves on.
PointSeries overflowMarks(const std::vector<float>& at, MarkRow row) {
  PointSeries marks;
  marks.colour = DataColour::Black;
  marks.joined = true;
  marks.breakAbove = std::numeric_limits<float>::min();
  for (const float x : at) {
    marks.x.insert(marks.x.end(), {x, x});
    marks.y.insert(marks.y.end(), {row.bottom, row.top});
  }
  return marks;
}

std::string fileProblem(const std::string& path, const std::string& why) {
  return "cannot write " + quotedText(path) + ": " + why;
}

}  // namespace

SweepPicture::SweepPicture(const std::string& path, const SweepSettings& settings,
                           const SweepPictureChoice& choice)
    : settings_(settings), limits_(choice.limits) {
  const std::optional<PictureFormat> format = formatOfFileName(path);
  if (!format) {
    throw SweepUsageError("--plot " + quotedText(path) +
                          ": the picture's name must end in .png, .pdf or .svg");
  }
  format_ = *format;
  size_ = choice.size.value_or(defaultSize(format_));
  const SweepMeasures& m = settings.measures;
  const std::string& want = choice.measure;
  if (!want.empty()) {
    if (want != "section" && want != "lyapunov" && want != "period" && want != "range") {
      throw SweepUsageError("--measure takes section, lyapunov, period or range, not " +
                            quotedText(want));
    }
    if (!measured(m, want)) throw SweepUsageError("the sweep did not measure " + want);
  }
  if (settings.grid.axes.size() == 1) {
    if (want == "section" || (want.empty() && m.section)) {
      kind_ = Kind::Orbit;
    } else if (want == "lyapunov" || want == "period" ||
               (want.empty() && (m.lyapunov || m.period))) {
      kind_ = Kind::Curves;
      showLyapunov_ = want.empty() ? m.lyapunov : want == "lyapunov";
      showPeriod_ = want.empty() ? m.period : want == "period";
    } else {
      throw SweepUsageError(
          "--plot with one --vary draws section, lyapunov or period: measure one of them");
    }
  } else {
    kind_ = Kind::Map;
    if (want == "lyapunov" || (want.empty() && m.lyapunov)) {
      quantity_ = Quantity::Lyapunov;
    } else if (want == "period" || (want.empty() && m.period)) {
      quantity_ = Quantity::Period;
    } else if (want == "range" || (want.empty() && m.range)) {
      quantity_ = Quantity::Motion;
    } else {
      throw SweepUsageError(
          "--plot with two --vary maps lyapunov, period or range: measure one of them");
    }
    for (const GridAxis& axis : settings.grid.axes) {
      if (!axis.even() && axis.count > 2) {
        throw SweepUsageError(std::string("a map lays its cells out evenly: --vary ") +
                              infoOf(axis.value).option +
                              " of a list of values draws with one --vary only");
      }
    }
  }
  if (limits_) {
    const bool lyapunov = (kind_ == Kind::Map && quantity_ == Quantity::Lyapunov) ||
                          (kind_ == Kind::Curves && showLyapunov_);
    if (!lyapunov) throw SweepUsageError("limits are of the Lyapunov exponent's scale");
    if (!(std::isfinite(limits_->min) && std::isfinite(limits_->max) &&
          limits_->min < limits_->max)) {
      throw SweepUsageError("limits take two finite numbers, the lower first");
    }
  }
}

// The orbit diagram's counts are made when the first points arrive: an MPI rank that
// only runs points, and a picture refused later, never take their memory.
void SweepPicture::makeOrbitCounts() {
  for (int pass = 0; pass < settings_.passes(); ++pass) {
    for (int which = 0; which < 2; ++which) {
      for (int marks = 0; marks < 2; ++marks) {
        const RasterFrame frame =
            layerFrameOf(orbitPanel(which, marks != 0), which, 2, format_, size_);
        orbitCounts_[pass][which][marks] =
            std::make_shared<PointCounts>(frame.columns, frame.rows, frame.x, frame.y);
      }
    }
  }
}

void SweepPicture::reach(std::int64_t end) {
  const auto grow = [end](std::vector<double>& values) {
    if (static_cast<std::int64_t>(values.size()) < end) values.resize(end, kNaN);
  };
  const bool curves = kind_ == Kind::Curves;
  const bool map = kind_ == Kind::Map;
  if ((curves && showLyapunov_) || (map && quantity_ == Quantity::Lyapunov)) grow(lyapunov_);
  if ((curves && showPeriod_) || (map && quantity_ == Quantity::Period)) grow(period_);
  if (map && quantity_ == Quantity::Motion) grow(motion_);
}

void SweepPicture::add(std::int64_t first, std::span<const PointResult> results) {
  // The down pass of a sweep followed both ways comes after the grid's points: the orbit
  // diagram draws it in colours of its own, the curves and maps draw the up pass.
  const std::int64_t points = settings_.grid.points();
  if (kind_ != Kind::Orbit) {
    if (first >= points) return;
    if (first + static_cast<std::int64_t>(results.size()) > points) {
      results = results.first(static_cast<std::size_t>(points - first));
    }
  }
  const std::int64_t end = first + static_cast<std::int64_t>(results.size());
  if (kind_ != Kind::Orbit) reach(end);
  if (kind_ == Kind::Orbit && !orbitCounts_[0][0][0]) makeOrbitCounts();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::int64_t at = first + static_cast<std::int64_t>(i);
    const int pass = at >= points ? 1 : 0;
    const std::int64_t point = at - pass * points;
    const PointResult& r = results[i];
    ++points_;
    if (r.overflowed) {
      ++overflowed_;
      if (kind_ == Kind::Orbit) overflowedAt_.push_back(settings_.grid.axes[0].at(point));
      continue;
    }
    if (kind_ == Kind::Orbit) {
      const float value = settings_.grid.axes[0].at(point);
      for (const SectionRow& c : r.sections) {
        const float right = wrapAngle(static_cast<float>(c.rightAngle));
        const float left = wrapAngle(static_cast<float>(c.leftAngle));
        for (int marks = 0; marks < 2; ++marks) {
          orbitCounts_[pass][0][marks]->add(value, right);
          orbitCounts_[pass][1][marks]->add(value, left);
        }
      }
      continue;
    }
    if (!lyapunov_.empty()) lyapunov_[point] = r.lyapunov;
    if (!period_.empty()) period_[point] = r.period;
    if (!motion_.empty()) motion_[point] = r.right.kind() == MotionKind::Rotating ? 1 : 0;
  }
}

// The fixed values that differ from their start-up values, after the overflow count.
std::string SweepPicture::subtitle(bool marks) const {
  std::string text;
  if (overflowed_ > 0) {
    text = std::to_string(overflowed_) + " of " + std::to_string(points_) +
           " grid points overflowed" + (marks ? " (black marks)" : " (black)");
  }
  // The ode model's pictures say so; the program model's came first and name none.
  std::string changed = settings_.model == LabModel::Ode ? "ode model" : "";
  const SweepInputs startUp = startUpInputs(settings_.model);
  for (int v = 0; v < kSweepValueCount; ++v) {
    const auto value = static_cast<SweepValue>(v);
    const bool varied = std::any_of(settings_.grid.axes.begin(), settings_.grid.axes.end(),
                                    [value](const GridAxis& axis) { return axis.value == value; });
    if (varied || settings_.base[value] == startUp[value]) continue;
    changed += (changed.empty() ? "" : ", ") + nameOf(value) + " " +
               valueText(settings_.model, settings_.base[value]);
  }
  if (!text.empty() && !changed.empty()) text += "; ";
  return text + changed;
}

Panel SweepPicture::orbitPanel(int which, bool marks) const {
  const GridAxis& axis = settings_.grid.axes[0];
  MarkRow row{};
  Panel p;
  p.xLabel = nameOf(axis.value);
  p.yLabel = std::string(which == 0 ? "right" : "left") + " angle at the section (rad)";
  p.xRange = padded(valuesOf(axis), 0.03);
  p.yRange = withMarkRow({-kPi - 0.15, kPi + 0.15}, marks, row);
  // Followed both ways, the down pass is drawn over the up pass in colours of its own.
  const bool passes = settings_.passes() == 2;
  for (int pass = 0; pass < settings_.passes(); ++pass) {
    PointSeries points;
    points.label = which == 0 ? "right pendulum" : "left pendulum";
    if (passes) points.label += pass == 0 ? ", up" : ", down";
    points.colour = pass == 0    ? (which == 0 ? DataColour::Blue : DataColour::Vermillion)
                    : which == 0 ? DataColour::Green
                                 : DataColour::Orange;
    points.shaded = true;
    points.counts = orbitCounts_[pass][which][marks ? 1 : 0];
    p.points.push_back(std::move(points));
  }
  if (marks) p.points.push_back(overflowMarks(overflowedAt_, row));
  return p;
}

Figure SweepPicture::orbitFigure() const {
  const GridAxis& axis = settings_.grid.axes[0];
  Figure figure;
  figure.title = "Orbit diagram against " + nameOf(axis.value);
  figure.subtitle = subtitle(true);
  const bool marks = !overflowedAt_.empty();
  figure.panels.push_back(orbitPanel(0, marks));
  figure.panels.push_back(orbitPanel(1, marks));
  return figure;
}

Figure SweepPicture::curvesFigure() const {
  const GridAxis& axis = settings_.grid.axes[0];
  const bool both = !lyapunov_.empty() && !period_.empty();
  // The points in the order of their values: the grid's order for FROM:TO:COUNT, sorted
  // for a list.
  std::vector<std::int64_t> order(static_cast<std::size_t>(axis.count));
  for (std::int64_t i = 0; i < axis.count; ++i) order[static_cast<std::size_t>(i)] = i;
  if (!axis.even()) {
    std::stable_sort(order.begin(), order.end(),
                     [&axis](std::int64_t a, std::int64_t b) { return axis.at(a) < axis.at(b); });
  }
  Figure figure;
  figure.title = std::string(lyapunov_.empty() ? "Period"
                             : both            ? "Largest Lyapunov exponent and period"
                                               : "Largest Lyapunov exponent") +
                 " against " + nameOf(axis.value);
  figure.subtitle = subtitle(true);
  std::vector<float> overflowedAt;
  const std::int64_t shown = std::min<std::int64_t>(points_, axis.count);
  const std::vector<double>& any = lyapunov_.empty() ? period_ : lyapunov_;
  for (std::int64_t i = 0; i < shown && i < static_cast<std::int64_t>(any.size()); ++i) {
    if (std::isnan(any[i])) overflowedAt.push_back(axis.at(i));
  }
  // A curve is cut where an overflowed point leaves a gap of more than one step (a list
  // has no step: its curve is never cut).
  const float step = axis.even() && axis.count > 1
                         ? static_cast<float>(std::fabs(axis.to - axis.from) / (axis.count - 1))
                         : 0.0f;
  const auto panel = [&](const std::vector<double>& values, std::string yLabel, bool joined,
                         AxisRange range) {
    Panel p;
    p.xLabel = nameOf(axis.value);
    p.yLabel = std::move(yLabel);
    p.xRange = padded(valuesOf(axis), 0.03);
    MarkRow row{};
    p.yRange = withMarkRow(range, !overflowedAt.empty(), row);
    PointSeries curve;
    curve.joined = joined;
    curve.breakAbove = 1.5f * step;
    for (const std::int64_t i : order) {
      if (i >= static_cast<std::int64_t>(values.size()) || std::isnan(values[i])) continue;
      curve.x.push_back(axis.at(i));
      curve.y.push_back(static_cast<float>(values[i]));
    }
    p.points.push_back(std::move(curve));
    if (!overflowedAt.empty()) p.points.push_back(overflowMarks(overflowedAt, row));
    figure.panels.push_back(std::move(p));
  };
  if (!lyapunov_.empty()) {
    panel(lyapunov_, "largest Lyapunov exponent (1/time)", true,
          limits_ ? *limits_ : dataRange(lyapunov_));
  }
  if (!period_.empty()) {
    double longest = 1;
    for (const double p : period_) {
      if (std::isfinite(p)) longest = std::max(longest, p);
    }
    panel(period_, "period (drive periods, 0: none found)", false, {-0.5, longest + 0.5});
  }
  return figure;
}

Figure SweepPicture::mapFigure() const {
  const GridAxis& across = settings_.grid.axes[0];
  const GridAxis& up = settings_.grid.axes[1];
  Figure figure;
  const char* what = quantity_ == Quantity::Lyapunov ? "Largest Lyapunov exponent"
                     : quantity_ == Quantity::Period ? "Period"
                                                     : "Motion of the right pendulum";
  figure.title = std::string(what) + " over " + nameOf(across.value) + " and " + nameOf(up.value);
  figure.subtitle = subtitle(false);

  // Each cell centred on its grid value, the axes from the lowest value to the highest.
  const auto extent = [](const GridAxis& axis) {
    const AxisRange values = valuesOf(axis);
    if (axis.count == 1) return values;
    const double half = (values.max - values.min) / (axis.count - 1) / 2;
    return AxisRange{values.min - half, values.max + half};
  };
  CellMap cells;
  cells.columns = across.count;
  cells.rows = up.count;
  cells.x = extent(across);
  cells.y = extent(up);
  cells.index.assign(static_cast<std::size_t>(across.count * up.count), 0);

  ColourBar bar;
  const std::vector<double>& values = quantity_ == Quantity::Lyapunov ? lyapunov_
                                      : quantity_ == Quantity::Period ? period_
                                                                      : motion_;
  std::uint8_t overflowIndex = 0;
  std::vector<bool> present;  // of each palette entry
  const auto indexOf = [&](double value) -> std::uint8_t {
    if (std::isnan(value)) return overflowIndex;
    if (quantity_ == Quantity::Lyapunov) {
      return static_cast<std::uint8_t>(std::lround(std::clamp(value, -1.0, 1.0) * 127) + 127);
    }
    return static_cast<std::uint8_t>(value);
  };
  double limit = 0;  // of the Lyapunov scale: symmetric about 0
  if (quantity_ == Quantity::Lyapunov) {
    for (const double v : values) {
      if (std::isfinite(v)) limit = std::max(limit, std::fabs(v));
    }
    if (limit == 0) limit = 1;
    for (int level = 0; level < 255; ++level) {
      cells.palette.push_back(divergingColour(level / 127.0 - 1));
    }
    bar.label = "largest Lyapunov exponent (1/time)";
    bar.scale = cells.palette;
    bar.range = limits_ ? *limits_ : AxisRange{-limit, limit};
    overflowIndex = 255;
  } else if (quantity_ == Quantity::Period) {
    for (int p = 0; p <= 32; ++p) cells.palette.push_back(periodColour(p));
    bar.label = "period (drive periods)";
    overflowIndex = 33;
  } else {
    cells.palette = {motionColour(MotionKind::Oscillating), motionColour(MotionKind::Rotating)};
    bar.label = "motion of the right pendulum";
    overflowIndex = 2;
  }
  cells.palette.resize(overflowIndex);
  cells.palette.push_back(kOverflowColour);
  present.assign(cells.palette.size(), false);

  const std::int64_t shown =
      std::min<std::int64_t>(static_cast<std::int64_t>(values.size()), across.count * up.count);
  const bool reversedAcross = across.to < across.from;
  const bool reversedUp = up.to < up.from;
  for (std::int64_t point = 0; point < across.count * up.count; ++point) {
    const std::int64_t i = point / up.count, j = point % up.count;
    const std::int64_t column = reversedAcross ? across.count - 1 - i : i;
    const std::int64_t row = reversedUp ? up.count - 1 - j : j;
    double value = point < shown ? values[point] : kNaN;
    if (quantity_ == Quantity::Lyapunov && point < shown) {
      // From -1 at the lower limit to 1 at the upper one.
      value = limits_ ? (value - (limits_->min + limits_->max) / 2) /
                            ((limits_->max - limits_->min) / 2)
                      : value / limit;
    }
    const std::uint8_t index = indexOf(value);
    cells.index[static_cast<std::size_t>(row * across.count + column)] = index;
    present[index] = true;
  }

  if (quantity_ == Quantity::Period) {
    for (int p = 1; p <= 32; ++p) {
      if (present[p]) bar.swatches.push_back({periodColour(p), std::to_string(p)});
    }
    if (present[0]) bar.swatches.push_back({kNoPeriodColour, "none found"});
  } else if (quantity_ == Quantity::Motion) {
    if (present[0]) bar.swatches.push_back({cells.palette[0], "oscillating"});
    if (present[1]) bar.swatches.push_back({cells.palette[1], "rotating"});
  }
  if (present[overflowIndex]) bar.swatches.push_back({kOverflowColour, "overflowed"});

  Panel panel;
  panel.xLabel = nameOf(across.value);
  panel.yLabel = nameOf(up.value);
  panel.xRange = cells.x;
  panel.yRange = cells.y;
  panel.cells = std::move(cells);
  panel.colourBar = std::move(bar);
  figure.panels.push_back(std::move(panel));
  return figure;
}

Figure SweepPicture::figure() const {
  switch (kind_) {
    case Kind::Orbit:
      return orbitFigure();
    case Kind::Curves:
      return curvesFigure();
    case Kind::Map:
      break;
  }
  return mapFigure();
}

void SweepPicture::draw(const std::string& path) const {
  AtomicOutput out;
  if (const int error = out.open(path))
    throw SweepFileError(fileProblem(path, std::strerror(error)));
  const RenderResult picture = renderFigure(figure(), format_, size_);
  if (!picture.error.empty()) throw SweepFileError(fileProblem(path, picture.error));
  int error = out.write(picture.bytes);
  if (error == 0) error = out.commit();
  if (error != 0) {
    out.abandon();
    throw SweepFileError(fileProblem(path, std::strerror(error)));
  }
}

}  // namespace pendula::lab
