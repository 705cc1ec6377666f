// Gathering a sweep's results into its picture, and drawing it through the plot code.
#include "lab/sweep/files/sweep_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lab/figure/plot_render.h"
#include "lab/measures/wrap_angle.h"
#include "lab/sweep/files/sweep_colours.h"
#include "lab/sweep/files/sweep_exponents_picture.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/files/sweep_picture_parts.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

// Settles what picture a sweep can give, gathers the results into the stores that picture needs,
// and draws it to a file. The constructor fixes the kind, the quantity and the limits and refuses
// what cannot be drawn, and the later steps rely on those checks. add() then fills per-pixel
// counts for an orbit diagram, or one value per grid point for curves and maps, where NaN stands
// for an overflowed point. figure() builds the panels from what has been stored, and draw()
// renders that figure and commits its bytes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = M_PI;

// False for a name it does not know, so the constructor checks the spelling first and can tell a
// wrong name from a measure the sweep left out. One measure, the spectrum, answers to two names.
bool measured(const SweepMeasures& m, const std::string& name) {
  return (name == "section" && m.section) || (name == "lyapunov" && m.lyapunov) ||
         (name == "period" && m.period) || (name == "range" && m.range) ||
         ((name == "spectrum" || name == "kaplan-yorke") && m.spectrum);
}

std::string fileProblem(const std::string& path, const std::string& why) {
  return "cannot write " + quotedText(path) + ": " + why;
}

}  // namespace

// The checks run in order: the file name, the spelling of the measure, whether the sweep measured
// it, whether the grid can show it, and last the limits, which need the kind and quantity chosen
// before them.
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
    if (want != "section" && want != "lyapunov" && want != "period" && want != "range" &&
        want != "spectrum" && want != "kaplan-yorke") {
      throw SweepUsageError(
          "--measure takes section, lyapunov, period, range, spectrum or kaplan-yorke, not " +
          quotedText(want));
    }
    if (!measured(m, want)) {
      throw SweepUsageError("the sweep did not measure " +
                            std::string(want == "kaplan-yorke" ? "the spectrum" : want));
    }
  }
  if (settings.grid.axes.size() == 1) {
    // With no measure named, the branches are an order of preference: the section, then the
    // Lyapunov exponent and the period, then the spectrum. A sweep of one value that measured the
    // range alone ends in the throw.
    if (want == "section" || (want.empty() && m.section)) {
      kind_ = Kind::Orbit;
    } else if (want == "lyapunov" || want == "period" ||
               (want.empty() && (m.lyapunov || m.period))) {
      kind_ = Kind::Curves;
      // Without a named measure, both panels may appear, one for each of the two that was
      // measured; a named measure gets its panel alone.
      showLyapunov_ = want.empty() ? m.lyapunov : want == "lyapunov";
      showPeriod_ = want.empty() ? m.period : want == "period";
    } else if (want == "spectrum" || want == "kaplan-yorke" || (want.empty() && m.spectrum)) {
      kind_ = Kind::Exponents;
      showExponents_ = want != "kaplan-yorke";
    } else {
      throw SweepUsageError(
          "--plot with one --vary draws section, lyapunov, period or spectrum: measure one of "
          "them");
    }
  } else {
    kind_ = Kind::Map;
    if (want == "lyapunov" || (want.empty() && m.lyapunov)) {
      quantity_ = Quantity::Lyapunov;
    } else if (want == "period" || (want.empty() && m.period)) {
      quantity_ = Quantity::Period;
    } else if (want == "range" || (want.empty() && m.range)) {
      quantity_ = Quantity::Motion;
    } else if (want == "spectrum" || (want.empty() && m.spectrum)) {
      quantity_ = Quantity::Lyapunov;
      // The map keeps the scale and labels of a Lyapunov map, but add() fills its store from the
      // first exponent of the spectrum instead of the separate Lyapunov result.
      largestFromSpectrum_ = true;
    } else if (want == "kaplan-yorke") {
      quantity_ = Quantity::Dimension;
    } else {
      throw SweepUsageError(
          "--plot with two --vary maps lyapunov, period, range or spectrum: measure one of "
          "them");
    }
    for (const GridAxis& axis : settings.grid.axes) {
      // Two values are evenly spaced whatever they are, so a list is refused from three values on.
      if (!axis.even() && axis.count > 2) {
        throw SweepUsageError(std::string("a map lays its cells out evenly: --vary ") +
                              infoOf(axis.value).option +
                              " of a list of values draws with one --vary only");
      }
    }
  }
  if (limits_) {
    const bool lyapunov = (kind_ == Kind::Map && quantity_ == Quantity::Lyapunov) ||
                          (kind_ == Kind::Curves && showLyapunov_) ||
                          (kind_ == Kind::Exponents && showExponents_);
    if (!lyapunov) throw SweepUsageError("limits are of the Lyapunov exponent's scale");
    // mapFigure() divides by half the distance between the limits, so they must differ as well as
    // be finite.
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
        // The frame is taken from the same orbitPanel() that is drawn later, so a pixel counted
        // now is the same pixel in the finished plot. The panel's own counts may still be null
        // here; it is built for its layout.
        const RasterFrame frame =
            layerFrameOf(orbitPanel(which, marks != 0), which, 2, format_, size_);
        orbitCounts_[pass][which][marks] =
            std::make_shared<PointCounts>(frame.columns, frame.rows, frame.x, frame.y);
      }
    }
  }
}

// Only the stores this picture draws are grown. The others stay empty, and add() and
// curvesFigure() test for that to learn what is shown. New entries start as NaN, so an overflowed
// point needs no write of its own.
void SweepPicture::reach(std::int64_t end) {
  const auto grow = [end](std::vector<double>& values) {
    if (static_cast<std::int64_t>(values.size()) < end) values.resize(end, kNaN);
  };
  const bool curves = kind_ == Kind::Curves;
  const bool map = kind_ == Kind::Map;
  const bool spectrum = kind_ == Kind::Exponents;
  if ((curves && showLyapunov_) || (map && quantity_ == Quantity::Lyapunov)) grow(lyapunov_);
  if ((curves && showPeriod_) || (map && quantity_ == Quantity::Period)) grow(period_);
  if (map && quantity_ == Quantity::Motion) grow(motion_);
  if (spectrum || (map && quantity_ == Quantity::Dimension)) grow(spectrum_.dimension);
  if (spectrum && showExponents_) {
    for (std::vector<double>& exponent : spectrum_.exponents) grow(exponent);
  }
}

// Sorts each result into the stores of the chosen kind. An orbit diagram keeps counts and the
// overflowed values, while the other kinds write at the point's own index, which reach() must have
// made room for before the loop.
void SweepPicture::add(std::int64_t first, std::span<const PointResult> results) {
  // The down pass of a sweep followed both ways comes after the grid's points: the orbit
  // diagram draws it in colours of its own, the curves and maps draw the up pass.
  const std::int64_t points = settings_.grid.points();
  if (kind_ != Kind::Orbit) {
    if (first >= points) return;
    // A batch may straddle the end of the up pass: with 100 grid points, 20 results from 90 on are
    // cut to the first 10. Without the cut, the down pass would be written past the last grid
    // point.
    if (first + static_cast<std::int64_t>(results.size()) > points) {
      results = results.first(static_cast<std::size_t>(points - first));
    }
  }
  const std::int64_t end = first + static_cast<std::int64_t>(results.size());
  if (kind_ != Kind::Orbit) reach(end);
  if (kind_ == Kind::Orbit && !orbitCounts_[0][0][0]) makeOrbitCounts();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::int64_t at = first + static_cast<std::int64_t>(i);
    // The down pass has indices that follow on from the up pass: with 100 grid points, result 130
    // is pass 1, point 30. Other kinds were cut above, so their pass is 0 here.
    const int pass = at >= points ? 1 : 0;
    const std::int64_t point = at - pass * points;
    const PointResult& r = results[i];
    ++points_;
    if (r.overflowed) {
      ++overflowed_;
      // A sweep followed both ways can add the same value twice, once for each pass; the two marks
      // then fall on each other.
      if (kind_ == Kind::Orbit) overflowedAt_.push_back(settings_.grid.axes[0].at(point));
      continue;
    }
    if (kind_ == Kind::Orbit) {
      const float value = settings_.grid.axes[0].at(point);
      for (const SectionRow& c : r.sections) {
        const float right = wrapAngle(static_cast<float>(c.rightAngle));
        const float left = wrapAngle(static_cast<float>(c.leftAngle));
        // Each section point is counted in both layouts, because a later overflow may still call
        // for the row of marks, and points already reduced to pixel counts cannot be laid out
        // again.
        for (int marks = 0; marks < 2; ++marks) {
          orbitCounts_[pass][0][marks]->add(value, right);
          orbitCounts_[pass][1][marks]->add(value, left);
        }
      }
      continue;
    }
    // A store that is not empty is one reach() grew for this picture, so these tests stand in for
    // another look at the kind and quantity.
    if (!lyapunov_.empty()) lyapunov_[point] = largestFromSpectrum_ ? r.spectrum[0] : r.lyapunov;
    if (!spectrum_.dimension.empty()) spectrum_.dimension[point] = r.kaplanYorke;
    for (int k = 0; k < 4; ++k) {
      if (!spectrum_.exponents[k].empty()) spectrum_.exponents[k][point] = r.spectrum[k];
    }
    if (!period_.empty()) period_[point] = r.period;
    // The 0 or 1 stored here is used directly as a palette index by mapFigure(), so its order must
    // match the palette there.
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
    // A varied value is already named on an axis, so its base value is left out.
    if (varied || settings_.base[value] == startUp[value]) continue;
    changed += (changed.empty() ? "" : ", ") + valueName(value) + " " +
               valueText(settings_.model, settings_.base[value]);
  }
  if (!text.empty() && !changed.empty()) text += "; ";
  return text + changed;
}

// Serves twice: makeOrbitCounts() takes the layout from it before points are counted, and
// orbitFigure() draws it. Its ranges must therefore depend on nothing that changes as results
// arrive, or the counts would no longer fit the plot area.
Panel SweepPicture::orbitPanel(int which, bool marks) const {
  const GridAxis& axis = settings_.grid.axes[0];
  MarkRow row{};
  Panel p;
  p.xLabel = valueName(axis.value);
  p.yLabel = std::string(which == 0 ? "right" : "left") + " angle at the section (rad)";
  p.xRange = paddedRange(axisValueRange(axis), 0.03);
  // The angles lie between -pi and pi, with 0.15 to spare at each end. With marks, a tenth of that
  // span of about 6.58 is added below, which moves the lower end from about -3.29 to -3.95.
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
  figure.title = "Orbit diagram against " + valueName(axis.value);
  figure.subtitle = subtitle(true);
  // Only now is it settled whether marks are needed, and both panels take the same answer so that
  // their layouts agree.
  const bool marks = !overflowedAt_.empty();
  figure.panels.push_back(orbitPanel(0, marks));
  figure.panels.push_back(orbitPanel(1, marks));
  return figure;
}

Figure SweepPicture::curvesFigure() const {
  const GridAxis& axis = settings_.grid.axes[0];
  const bool both = !lyapunov_.empty() && !period_.empty();
  Figure figure;
  figure.title = std::string(lyapunov_.empty() ? "Period"
                             : both            ? "Largest Lyapunov exponent and period"
                                               : "Largest Lyapunov exponent") +
                 " against " + valueName(axis.value);
  figure.subtitle = subtitle(true);
  // Points not yet added must not be marked as overflowed, though a store may hold NaN for them.
  // points_ counts the up pass alone here, since add() cuts off the rest.
  const std::int64_t shown = std::min<std::int64_t>(points_, axis.count);
  // Either store will do, since an overflowed point is left NaN in both.
  const std::vector<float> overflowedAt =
      overflowedValues(axis, lyapunov_.empty() ? period_ : lyapunov_, shown);
  if (!lyapunov_.empty()) {
    figure.panels.push_back(curvesPanel(axis, "largest Lyapunov exponent (1/time)",
                                        limits_ ? *limits_ : finiteRange(lyapunov_),
                                        {curveOf(axis, lyapunov_, true)}, overflowedAt));
  }
  if (!period_.empty()) {
    // Starting from 1 keeps the panel open when no period was found: the range is then -0.5 to
    // 1.5, with the zeros clear of the lower edge. The points are not joined, because a line
    // between whole periods would suggest values in between.
    double longest = 1;
    for (const double p : period_) {
      if (std::isfinite(p)) longest = std::max(longest, p);
    }
    figure.panels.push_back(curvesPanel(axis, "period (drive periods, 0: none found)",
                                        {-0.5, longest + 0.5}, {curveOf(axis, period_, false)},
                                        overflowedAt));
  }
  return figure;
}

// Each cell holds an index into a palette whose last entry is the overflow colour. The palette and
// overflowIndex are settled first, then the cells are filled while noting which entries occur, and
// the legend lists only those.
Figure SweepPicture::mapFigure() const {
  const GridAxis& across = settings_.grid.axes[0];
  const GridAxis& up = settings_.grid.axes[1];
  Figure figure;
  const char* what = quantity_ == Quantity::Lyapunov    ? "Largest Lyapunov exponent"
                     : quantity_ == Quantity::Period    ? "Period"
                     : quantity_ == Quantity::Dimension ? "Kaplan-Yorke dimension"
                                                        : "Motion of the right pendulum";
  figure.title =
      std::string(what) + " over " + valueName(across.value) + " and " + valueName(up.value);
  figure.subtitle = subtitle(false);

  // Each cell centred on its grid value, the axes from the lowest value to the highest.
  const auto extent = [](const GridAxis& axis) {
    const AxisRange values = axisValueRange(axis);
    // One value has no step to halve, and the division below would be by zero; axisValueRange()
    // has already widened it.
    if (axis.count == 1) return values;
    // Five values from 0 to 1 are 0.25 apart, so the half cell is 0.125 and the axis runs from
    // -0.125 to 1.125.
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
  const std::vector<double>& values = quantity_ == Quantity::Lyapunov    ? lyapunov_
                                      : quantity_ == Quantity::Period    ? period_
                                      : quantity_ == Quantity::Dimension ? spectrum_.dimension
                                                                         : motion_;
  std::uint8_t overflowIndex = 0;
  std::vector<bool> present;  // of each palette entry
  // Reads overflowIndex by reference, so it may be called only after the branches below have set
  // it. The NaN test comes first because rounding or casting a NaN gives no usable index.
  const auto indexOf = [&](double value) -> std::uint8_t {
    if (std::isnan(value)) return overflowIndex;
    if (quantity_ == Quantity::Lyapunov) {
      // Maps -1, 0 and 1 to 0, 127 and 254; a value of 0.5 gives 63.5, rounded to 64, and so 191.
      // Clamping keeps values beyond chosen limits on the end colours and off the overflow entry
      // at 255.
      return static_cast<std::uint8_t>(std::lround(std::clamp(value, -1.0, 1.0) * 127) + 127);
    }
    if (quantity_ == Quantity::Dimension) {
      // Dimensions from 0 to 4 spread over 0 to 254, so 2 lands on 127.
      return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 4.0) / 4 * 254));
    }
    return static_cast<std::uint8_t>(value);
  };
  double limit = 0;  // of the Lyapunov scale: symmetric about 0
  if (quantity_ == Quantity::Lyapunov) {
    for (const double v : values) {
      if (std::isfinite(v)) limit = std::max(limit, std::fabs(v));
    }
    // When all values are 0, dividing by the limit would give NaN and paint the cells as
    // overflowed.
    if (limit == 0) limit = 1;
    for (int level = 0; level < 255; ++level) {
      cells.palette.push_back(divergingColour(level / 127.0 - 1));
    }
    bar.label = "largest Lyapunov exponent (1/time)";
    // Copied before the overflow colour joins the palette, so the colour bar does not end in
    // black.
    bar.scale = cells.palette;
    bar.range = limits_ ? *limits_ : AxisRange{-limit, limit};
    overflowIndex = 255;
  } else if (quantity_ == Quantity::Dimension) {
    for (int level = 0; level < 255; ++level)
      cells.palette.push_back(sequentialColour(level / 254.0));
    bar.label = "Kaplan-Yorke dimension";
    bar.scale = cells.palette;
    bar.range = {0, 4};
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
  // The overflow colour has to land exactly at overflowIndex, so the palette is brought to that
  // length before it is appended.
  cells.palette.resize(overflowIndex);
  cells.palette.push_back(kOverflowColour);
  present.assign(cells.palette.size(), false);

  const std::int64_t shown =
      std::min<std::int64_t>(static_cast<std::int64_t>(values.size()), across.count * up.count);
  const bool reversedAcross = across.to < across.from;
  const bool reversedUp = up.to < up.from;
  for (std::int64_t point = 0; point < across.count * up.count; ++point) {
    // The second value runs fastest in grid order. With 4 values across and 3 up, point 7 is i =
    // 2, j = 1, stored at 1 * 4 + 2 = 6; an across axis given from high to low puts it in column 1
    // instead, at 5.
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
    // Entry 0 means that no period was found, so it is listed after the real periods.
    if (present[0]) bar.swatches.push_back({kNoPeriodColour, "none found"});
  } else if (quantity_ == Quantity::Motion) {
    if (present[0]) bar.swatches.push_back({cells.palette[0], "oscillating"});
    if (present[1]) bar.swatches.push_back({cells.palette[1], "rotating"});
  }
  if (present[overflowIndex]) bar.swatches.push_back({kOverflowColour, "overflowed"});

  Panel panel;
  panel.xLabel = valueName(across.value);
  panel.yLabel = valueName(up.value);
  // The ranges are read before the cells are moved into the panel, as are the palette entries for
  // the swatches above.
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
    case Kind::Exponents:
      return exponentCurvesFigure(settings_.grid.axes[0], spectrum_,
                                  {showExponents_, true, limits_, points_, subtitle(true)});
    case Kind::Map:
      break;
  }
  return mapFigure();
}

void SweepPicture::draw(const std::string& path) const {
  AtomicOutput out;
  // Opening comes before rendering, so a path that cannot be written fails before the costly work.
  if (const int error = out.open(path))
    throw SweepFileError(fileProblem(path, std::strerror(error)));
  const RenderResult picture = renderFigure(figure(), format_, size_);
  if (!picture.error.empty()) throw SweepFileError(fileProblem(path, picture.error));
  int error = out.write(picture.bytes);
  // Committing only after a complete write keeps a partial picture from replacing an old file; a
  // failure of either step abandons the output.
  if (error == 0) error = out.commit();
  if (error != 0) {
    out.abandon();
    throw SweepFileError(fileProblem(path, std::strerror(error)));
  }
}

}  // namespace pendula::lab
