// Reading, checking and walking the grid of a sweep.
#include "lab/sweep/run/sweep_grid.h"

#include <algorithm>
#include <optional>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

std::string varyText(const GridAxis& axis) {
  return std::string("--vary ") + infoOf(axis.value).option;
}

// Grid values of the program model are stored as the dialogs store a value: a value
// beyond the float range is refused by checkGrid, so this store never raises for a
// checked grid.
double gridValue(const GridAxis& axis, std::int64_t i) {
  // This start value is what a range with COUNT 1 keeps, so the formula below never divides by
  // COUNT - 1 = 0.
  double value = axis.from;
  if (!axis.list.empty()) {
    value = axis.list[static_cast<std::size_t>(i)];
  } else if (axis.count > 1) {
    const double span = axis.to - axis.from;
    // From 0 to 1 with COUNT 5, point 3 is 0 + 3 * 1 / 4 = 0.75. TO below FROM gives a negative
    // span and a falling axis.
    value = axis.from + static_cast<double>(i) * span / static_cast<double>(axis.count - 1);
  }
  return axis.model == LabModel::Ode ? value : storeSingle(value);
}

// A whole number from 1 to the point limit, or nothing.
std::optional<std::int64_t> readCount(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) {
    // The limit is tested before the next digit goes in, so n stays below about 10^9 and a text of
    // any length cannot overflow it. Signs, blanks and decimal points are refused here too.
    if (c < '0' || c > '9' || n > kMaxGridPoints) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // The loop tests n only before a digit is added, so the last digit can still pass the limit:
  // 100000001 enters it at 10000000 and is caught here, as is 0.
  if (n < 1 || n > kMaxGridPoints) return std::nullopt;
  return n;
}

}  // namespace

double GridAxis::at(std::int64_t i) const { return gridValue(*this, i); }

double GridAxis::lowest() const {
  // An even axis only rises or only falls, and rounding to float keeps that order, so its two ends
  // are enough; min is needed because TO may lie below FROM. A list comes in any order and is
  // searched whole.
  if (list.empty()) return std::min(at(0), at(count - 1));
  double low = at(0);
  for (std::int64_t i = 1; i < count; ++i) low = std::min(low, at(i));
  return low;
}

double GridAxis::highest() const {
  if (list.empty()) return std::max(at(0), at(count - 1));
  double high = at(0);
  for (std::int64_t i = 1; i < count; ++i) high = std::max(high, at(i));
  return high;
}

std::int64_t SweepGrid::points() const {
  std::int64_t total = 1;
  // The product is not guarded here: checkGrid is what keeps it within the point limit. Without
  // axes it is 1.
  for (const GridAxis& axis : axes) total *= axis.count;
  return total;
}

std::vector<std::int64_t> SweepGrid::position(std::int64_t index) const {
  std::vector<std::int64_t> result(axes.size());
  // The index is taken apart like a number whose digits have the axes' counts as bases, last axis
  // first. With counts 3 and 4, index 7 gives 7 % 4 = 3, then 7 / 4 = 1, so the position is {1,
  // 3}. A count of 0 would divide by zero, hence checkGrid's lower bound.
  for (std::size_t k = axes.size(); k-- > 0;) {
    result[k] = index % axes[k].count;
    index /= axes[k].count;
  }
  return result;
}

SweepInputs SweepGrid::inputsAt(const SweepInputs& base, std::int64_t index) const {
  SweepInputs inputs = base;
  const std::vector<std::int64_t> at = position(index);
  // Each axis overwrites its own value in the copy of `base`; two axes of one value would leave
  // only the later one's, which checkGrid rules out.
  for (std::size_t k = 0; k < axes.size(); ++k) inputs[axes[k].value] = axes[k].at(at[k]);
  return inputs;
}

double SweepGrid::largest(const SweepInputs& base, SweepValue value) const {
  for (const GridAxis& axis : axes) {
    if (axis.value == value) return axis.highest();
  }
  return base[value];
}

GridAxis parseVary(const std::string& text, LabModel model) {
  // Every call throws, and the code after it relies on that: `value` and `count` are dereferenced
  // below without another test.
  const auto refuse = [&](const std::string& why) {
    throw SweepUsageError("--vary " + quotedText(text) + ": " + why);
  };
  const auto equals = text.find('=');
  if (equals == std::string::npos) refuse("expected NAME=FROM:TO:COUNT or NAME=V1,V2,...");
  const std::string name = text.substr(0, equals);
  const auto value = sweepValueNamed(name);
  if (!value) {
    std::string names;
    for (int i = 0; i < kSweepValueCount; ++i) {
      names += (i == 0 ? "" : ", ");
      names += infoOf(static_cast<SweepValue>(i)).option;
    }
    refuse("unknown value " + quotedText(name) + " (one of " + names + ")");
  }
  const std::string rest = text.substr(equals + 1);
  GridAxis axis;
  axis.value = *value;
  axis.model = model;
  axis.text = text;
  const auto read = model == LabModel::Ode ? readOdeNumberText : readNumberText;
  const std::string countRule =
      "COUNT must be a whole number from 1 to " + std::to_string(kMaxGridPoints);
  // One colon anywhere selects the range form, so a mixed text such as 1,2:3 is refused below for
  // its missing second colon and not read as a list.
  if (rest.find(':') == std::string::npos) {
    // A list of values, V1,V2,...: as many points, in the order given.
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = rest.find(',', start);
      // At the last item `comma` is npos and the length comes out huge; substr cuts it to the end
      // of the text.
      const std::string item = rest.substr(start, comma - start);
      if (static_cast<std::int64_t>(axis.list.size()) >= kMaxGridPoints) {
        refuse("a list holds at most " + std::to_string(kMaxGridPoints) + " values");
      }
      // Messages count list values from 1 here, whereas checkGrid counts points from 0.
      axis.list.push_back(
          read("--vary " + name + " value " + std::to_string(axis.list.size() + 1), item));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // The loop stores an item before it can leave, so the list has a front and a back.
    axis.from = axis.list.front();
    axis.to = axis.list.back();
    axis.count = static_cast<std::int64_t>(axis.list.size());
    return axis;
  }
  const auto colon1 = rest.find(':');
  const auto colon2 = rest.find(':', colon1 + 1);
  if (colon2 == std::string::npos || rest.find(':', colon2 + 1) != std::string::npos) {
    refuse("expected NAME=FROM:TO:COUNT or NAME=V1,V2,...");
  }
  axis.from = read("--vary " + name + " FROM", rest.substr(0, colon1));
  axis.to = read("--vary " + name + " TO", rest.substr(colon1 + 1, colon2 - colon1 - 1));
  const std::optional<std::int64_t> count = readCount(rest.substr(colon2 + 1));
  if (!count) refuse(countRule);
  axis.count = *count;
  // The numbers are compared as read: 5:5:1 passes, 1:2:1 does not.
  if (axis.count == 1 && axis.to != axis.from) {
    refuse("with COUNT 1 FROM and TO are the one value (or give NAME=V)");
  }
  return axis;
}

void checkGrid(const SweepGrid& grid) {
  if (grid.axes.empty() || grid.axes.size() > 2) {
    throw SweepUsageError("--vary is given once or twice");
  }
  if (grid.axes.size() == 2 && grid.axes[0].value == grid.axes[1].value) {
    throw SweepUsageError(varyText(grid.axes[0]) + " is given twice");
  }
  std::int64_t total = 1;
  for (const GridAxis& axis : grid.axes) {
    if (axis.count < 1 || axis.count > kMaxGridPoints) {
      throw SweepUsageError(varyText(axis) + ": COUNT must be from 1 to " +
                            std::to_string(kMaxGridPoints));
    }
    // Two axes can each fit and still be too many together: 20000 by 6000 makes 120000000 points.
    total *= axis.count;  // each factor is at most 10^8: no overflow
    if (total > kMaxGridPoints) {
      throw SweepUsageError("the grid has more than " + std::to_string(kMaxGridPoints) + " points");
    }
  }
  // Axes are walked one by one, not point by point: a grid of 1000 by 1000 takes 2000 checks. The
  // counts must have been bounded first, since they set the length of this walk.
  for (const GridAxis& axis : grid.axes) {
    const SweepValueInfo& info = infoOf(axis.value);
    const bool ode = axis.model == LabModel::Ode;
    for (std::int64_t i = 0; i < axis.count; ++i) {
      double value = 0;
      try {
        value = gridValue(axis, i);
      } catch (const RunError&) {
        throw SweepUsageError(varyText(axis) + ": point " + std::to_string(i) +
                              " is beyond the float range");
      }
      const bool accepted =
          ode ? odeAccepts(axis.value, value) : info.accepts(static_cast<float>(value));
      if (!accepted) {
        throw SweepUsageError(varyText(axis) + ": point " + std::to_string(i) + " is " +
                              valueText(axis.model, value) + "; the value takes " +
                              (ode && axis.value == SweepValue::RightAngle  ? "a finite number"
                               : ode && axis.value == SweepValue::LeftAngle ? "a finite number"
                                                                            : info.accepted));
      }
    }
    // Stored values are compared, because different texts can round to one float, as 1 and
    // 1.000000001 do in the program model. A list may repeat values.
    if (axis.even() && axis.count > 1 && axis.at(0) == axis.at(axis.count - 1)) {
      throw SweepUsageError(varyText(axis) + ": FROM and TO are the same value");
    }
  }
}

}  // namespace pendula::lab
