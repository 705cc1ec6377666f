// The facts that name a sweep's run, for its CSV and HDF5 files.
#include "lab/sweep/files/sweep_header.h"

#include <cctype>
#include <cstring>

namespace pendula::lab {

// Describes a sweep's settings as an ordered list of key and value texts, and renders that list in
// two ways. sweepRunFacts builds the list with the help of the small naming functions;
// sweepCommentLines prints each fact on a line of its own, and sweepCanonicalCommand joins those
// that are options into one shell command. Both renderings read the same list, so a fact added or
// reordered there changes both.
std::string varyTextOf(const GridAxis& axis) {
  if (!axis.text.empty()) return axis.text;
  std::string text = std::string(infoOf(axis.value).option) + "=";
  if (!axis.even()) {
    for (std::size_t i = 0; i < axis.list.size(); ++i) {
      text += (i == 0 ? "" : ",") + shortestText(axis.list[i]);
    }
    return text;
  }
  // An even axis from 0 to 1 with 5 points reads NAME=0:1:5; an uneven one lists its values, as
  // NAME=0,0.5,2.
  return text + shortestText(axis.from) + ":" + shortestText(axis.to) + ":" +
         std::to_string(axis.count);
}

std::string measureNames(const SweepMeasures& measures) {
  std::string names;
  const auto add = [&](bool measured, const char* name) {
    if (measured) names += (names.empty() ? "" : ",") + std::string(name);
  };
  add(measures.section, "section");
  add(measures.lyapunov, "lyapunov");
  add(measures.range, "range");
  add(measures.period, "period");
  add(measures.spectrum, "spectrum");
  return names;
}

const char* sweepFollowName(SweepFollow follow) {
  switch (follow) {
    case SweepFollow::Up:
      return "up";
    case SweepFollow::Down:
      return "down";
    case SweepFollow::Both:
      return "both";
    case SweepFollow::None:
      break;
  }
  return "none";
}

std::vector<RunFact> sweepRunFacts(const SweepSettings& settings) {
  const bool ode = settings.model == LabModel::Ode;
  std::vector<RunFact> facts;
  facts.push_back({"pendula", settings.version + " sweep"});
  facts.push_back({"model", ode ? "ode" : "program"});
  facts.push_back({"integrator", ode ? "rk4, fixed step, double precision, exact clock t = n h"
                                     : "rk4, fixed step, float storage, float clock"});
  // The step size first: it is the integrator's.
  std::vector<SweepValue> order = {SweepValue::StepSize};
  // Walks the values in enum order and leaves out the step size, which is already in front, so
  // that no value is named twice.
  for (int v = 0; v < kSweepValueCount; ++v) {
    if (static_cast<SweepValue>(v) != SweepValue::StepSize) {
      order.push_back(static_cast<SweepValue>(v));
    }
  }
  for (const SweepValue value : order) {
    bool varied = false;
    for (const GridAxis& axis : settings.grid.axes) varied = varied || axis.value == value;
    // A varied value has no single setting; its vary fact below states it instead of the base
    // value.
    if (!varied) {
      facts.push_back({infoOf(value).option, valueText(settings.model, settings.base[value])});
    }
  }
  facts.push_back({"ignore", std::to_string(settings.ignore)});
  // A positive section count takes the place of the stored step count, so exactly one of the two
  // is named.
  if (settings.measures.sections > 0) {
    facts.push_back({"sections", std::to_string(settings.measures.sections)});
  } else {
    facts.push_back({"store", std::to_string(settings.store)});
  }
  // One fact per axis, in the grid's order; sweepCanonicalCommand counts on that order to match
  // facts with axes.
  for (const GridAxis& axis : settings.grid.axes) facts.push_back({"vary", varyTextOf(axis)});
  if (settings.follow != SweepFollow::None) {
    facts.push_back({"follow", sweepFollowName(settings.follow)});
  }
  facts.push_back({"measure", measureNames(settings.measures)});
  if (settings.measures.needsSection()) {
    facts.push_back({"section", valueText(settings.model, settings.measures.sectionPhase)});
  }
  if (settings.measures.period) {
    facts.push_back({"period-tolerance", shortestText(settings.measures.periodTolerance)});
  }
  return facts;
}

std::string sweepCommentLines(const SweepSettings& settings) {
  std::string text;
  for (const RunFact& fact : sweepRunFacts(settings)) {
    text += "# " + fact.key + " " + fact.value + "\n";
  }
  return text;
}

namespace {

// A value as a shell reads it back: in single quotes when it holds more than letters,
// digits and . _ = : , + -.
std::string shellWord(const std::string& value) {
  // An empty value is not plain: it must become '' or the shell would drop the word.
  bool plain = !value.empty();
  for (const char c : value) {
    // strchr also finds the terminating zero of its list, so a zero character has to be ruled out
    // first.
    plain = plain && c != '\0' &&
            (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._=:,+-", c) != nullptr);
  }
  if (plain) return value;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the text, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (const char c : value) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string sweepCanonicalCommand(const SweepSettings& settings, std::size_t longestVary) {
  std::string text = "pendula sweep";
  std::size_t axis = 0;
  for (const RunFact& fact : sweepRunFacts(settings)) {
    // The command already starts with the program's name, and the integrator is no option.
    if (fact.key == "pendula" || fact.key == "integrator") continue;
    std::string value = fact.value;
    if (fact.key == "vary") {
      // The axis index moves on at every vary fact, shortened or not, to stay in step with the
      // facts.
      const GridAxis& varied = settings.grid.axes[axis++];
      // The default limit, npos, never shortens. The shortened text holds spaces and brackets, so
      // shellWord quotes it; the values themselves are then no longer in the command.
      if (value.size() > longestVary) {
        value = std::string(infoOf(varied.value).option) + "=(a list of " +
                std::to_string(varied.count) + " values)";
      }
    }
    text += " --" + fact.key + " " + shellWord(value);
  }
  return text;
}

}  // namespace pendula::lab
