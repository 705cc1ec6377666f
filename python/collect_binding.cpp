// pendula.collect in C++: a collection run whose CSV rows go into arrays and, when asked
// for, the CSV bytes the command line would write and the record of that CSV.
#include "collect_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "fresh_array.h"
#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "lab/collect/collect.h"
#include "lab/collect/collect_options.h"
#include "lab/collect/csv_run_header.h"
#include "lab/collect/ode_sample_writers.h"
#include "lab/collect/run_record.h"
#include "lab/collect/sample_columns.h"
#include "lab/collect/sample_writers.h"
#include "lab/record/recorded_output.h"
#include "lab/record/text_output.h"
#include "page_prefaulter.h"
#include "progress_report.h"
#include "stop_and_errors.h"

namespace py = pybind11;

namespace pendula::python {

namespace {

// The CSV's bytes kept in memory, counted and hashed as a file's would be.
class KeptText : public lab::TextOutput {
 public:
  void write(std::string_view bytes) override {
    account(bytes);
    text_.append(bytes);
  }
  void finish() override { seal(); }
  const std::string& name() const override { return name_; }
  const std::string& text() const { return text_; }

 private:
  std::string name_ = "-";
  std::string text_;
};

// The CSV's rows as columns, each in memory of its own that the arrays view.
template <typename Number>
struct RunColumns {
  FreshArray<std::int64_t> step;
  FreshArray<Number> time, rightAngle, rightVelocity, leftAngle, leftVelocity;

  void reserve(std::size_t rows) {
    step.reserve(rows);
    for (FreshArray<Number>* column :
         {&time, &rightAngle, &rightVelocity, &leftAngle, &leftVelocity}) {
      column->reserve(rows);
    }
  }
  void push_back(std::int64_t n, Number t, Number ra, Number rv, Number la, Number lv) {
    step.push_back(n);
    time.push_back(t);
    rightAngle.push_back(ra);
    rightVelocity.push_back(rv);
    leftAngle.push_back(la);
    leftVelocity.push_back(lv);
  }
  std::vector<std::span<std::byte>> mapped() const {
    return {step.mapped(),          time.mapped(),      rightAngle.mapped(),
            rightVelocity.mapped(), leftAngle.mapped(), leftVelocity.mapped()};
  }
};

// The program model's rows, as the CSV writer chooses them.
class ProgramRows : public lab::CsvRows {
 public:
  ProgramRows(RunColumns<float>& columns, std::int64_t every, std::optional<float> sectionPhase)
      : CsvRows(every, sectionPhase), columns_(columns) {}

 protected:
  void keep(std::int64_t step, float time, float rightAngle, float rightVelocity, float leftAngle,
            float leftVelocity) override {
    columns_.push_back(step, time, rightAngle, rightVelocity, leftAngle, leftVelocity);
  }

 private:
  RunColumns<float>& columns_;
};

// The ode model's rows, the angles whole.
class OdeRows : public lab::OdeCsvRows {
 public:
  OdeRows(RunColumns<double>& columns, std::int64_t every, std::optional<double> sectionPhase)
      : OdeCsvRows(every, sectionPhase), columns_(columns) {}

 protected:
  void keep(std::int64_t step, double time, const lab::TurnAngle& right, double rightVelocity,
            const lab::TurnAngle& left, double leftVelocity) override {
    columns_.push_back(step, time, right.value(), rightVelocity, left.value(), leftVelocity);
  }

 private:
  RunColumns<double>& columns_;
};

struct CollectRun {
  lab::CollectSettings settings;
  std::unique_ptr<KeptText> csv;  // made when first asked for
  RunColumns<float> program;
  RunColumns<double> ode;
  std::vector<std::string> notes;

  bool isOde() const { return settings.labModel == lab::LabModel::Ode; }
};

template <typename Number>
py::array columnArray(const FreshArray<Number>& column, py::handle owner) {
  return py::array_t<Number>({static_cast<py::ssize_t>(column.size())}, column.data(), owner);
}

template <typename Number>
py::dict columnsOf(const RunColumns<Number>& c, py::handle owner) {
  py::dict arrays;
  arrays["step"] = columnArray(c.step, owner);
  arrays["time"] = columnArray(c.time, owner);
  arrays["right_angle"] = columnArray(c.rightAngle, owner);
  arrays["right_velocity"] = columnArray(c.rightVelocity, owner);
  arrays["left_angle"] = columnArray(c.leftAngle, owner);
  arrays["left_velocity"] = columnArray(c.leftVelocity, owner);
  return arrays;
}

std::optional<std::string> textOf(const py::dict& texts, const char* key) {
  if (!texts.contains(key) || texts[key].is_none()) return std::nullopt;
  return texts[key].cast<std::string>();
}

// Runs the collection the texts ask for; a bad value raises ValueError. `progress`, when
// not None, is called now and then with the steps done and their total.
std::unique_ptr<CollectRun> collect(const py::dict& texts, const py::object& progress) {
  auto run = std::make_unique<CollectRun>();
  lab::CollectTexts choices;
  if (auto model = textOf(texts, "model")) choices.model = *model;
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    choices.values[i] = textOf(texts, lab::kModelInputFields[i].name);
  }
  choices.integrator = textOf(texts, "integrator");
  choices.tolerance = textOf(texts, "tolerance");
  choices.ignore = textOf(texts, "ignore");
  choices.store = textOf(texts, "store");
  choices.every = textOf(texts, "every");
  choices.section = textOf(texts, "section");
  choices.referenceStep = texts.contains("reference-step") && texts["reference-step"].cast<bool>();
  lab::CollectSettings& settings = run->settings;
  try {
    lab::readCollectTexts(choices, settings);
    settings.leftFile.reset();
    settings.rightFile.reset();
    settings.csvFile = "-";
    lab::checkSettings(settings);
  } catch (const lab::UsageError& error) {
    throw py::value_error(error.what());
  }
  settings.csvHeader = lab::csvRunHeader(settings);
  settings.quiet = true;
  const auto rows = static_cast<std::size_t>(lab::sampledRows(settings.store, settings.every));
  std::optional<ProgramRows> programRows;
  std::optional<OdeRows> odeRows;
  // The CSV's text is made only when asked for (csvOf): formatting every row costs
  // several times the steps.
  lab::RunOutputs outputs;
  if (run->isOde()) {
    if (!settings.sectionPhase) run->ode.reserve(rows);
    odeRows.emplace(run->ode, settings.every, settings.sectionPhase);
    outputs.odeSamples = &*odeRows;
  } else {
    if (!settings.sectionPhase) run->program.reserve(rows);
    std::optional<float> phase;
    if (settings.sectionPhase) phase = static_cast<float>(*settings.sectionPhase);
    programRows.emplace(run->program, settings.every, phase);
    outputs.programSamples = &*programRows;
  }
  std::string overflow;
  ProgressReport report(progress, settings.ignore + settings.store);
  // Many rows reserved in full (all but a section's) get their pages made present beside
  // the run; for a few a thread would cost more than it saves.
  constexpr std::size_t kPrefaultedRows = 1 << 16;
  std::vector<std::span<std::byte>> fresh;
  if (!settings.sectionPhase && rows >= kPrefaultedRows) {
    fresh = run->isOde() ? run->ode.mapped() : run->program.mapped();
  }
  runStoppable([&] {
    try {
      std::optional<PagePrefaulter> prefaulter;
      if (!fresh.empty()) prefaulter.emplace(fresh);
      lab::collectInto(settings, outputs, &report, &run->notes);
    } catch (const lab::OverflowError& error) {
      overflow = error.what();
    }
  });
  // pybind11 raises std::overflow_error as Python's OverflowError.
  if (!overflow.empty()) throw std::overflow_error(overflow);
  return run;
}

// The run's CSV bytes: the same run again, to the bit, its rows formatted this time.
const KeptText& csvOf(CollectRun& run) {
  if (!run.csv) {
    // Kept only when whole: a run stopped half way leaves none.
    auto text = std::make_unique<KeptText>();
    lab::RunOutputs outputs;
    outputs.csv = text.get();
    runStoppable([&] { lab::collectInto(run.settings, outputs, nullptr); });
    run.csv = std::move(text);
  }
  return *run.csv;
}

// The record the command line writes for this run's CSV at `csvPath` beside a record at
// `recordPath`.
std::string recordOf(CollectRun& run, const std::string& csvPath, const std::string& recordPath,
                     const std::vector<std::string>& commandLine) {
  lab::CollectSettings settings = run.settings;
  settings.csvFile = csvPath;
  settings.recordFile = recordPath;
  const KeptText& text = csvOf(run);
  const lab::RecordedOutput csv{"csv", lab::pathForRecord(csvPath, recordPath), text.bytes(),
                                text.sha256()};
  return lab::recordText(settings, commandLine, {csv}, run.notes);
}

py::dict paramsOf(const CollectRun& run) {
  py::dict params;
  for (const lab::ModelInputField& field : lab::kModelInputFields) {
    std::string key = field.name;
    for (char& c : key) c = c == '-' ? '_' : c;
    if (run.isOde()) {
      params[key.c_str()] = run.settings.odeInputs.*field.odeMember;
    } else {
      params[key.c_str()] = static_cast<double>(run.settings.model.*field.member);
    }
  }
  return params;
}

}  // namespace

void bindCollect(py::module_& module) {
  py::class_<CollectRun>(module, "CollectRun")
      .def("columns",
           [](py::object self) {
             const auto& run = self.cast<const CollectRun&>();
             return run.isOde() ? columnsOf(run.ode, self) : columnsOf(run.program, self);
           })
      .def("csv_bytes", [](CollectRun& run) { return py::bytes(csvOf(run).text()); })
      .def("csv_header", [](const CollectRun& run) { return *run.settings.csvHeader; })
      .def("record_text", &recordOf, py::arg("csv_path"), py::arg("record_path"),
           py::arg("command_line"))
      .def("params", &paramsOf)
      .def_property_readonly("model",
                             [](const CollectRun& run) { return run.isOde() ? "ode" : "program"; })
      .def_property_readonly(
          "steps", [](const CollectRun& run) { return run.settings.ignore + run.settings.store; })
      .def_readonly("notes", &CollectRun::notes);
  module.def("collect", &collect, py::arg("texts"), py::arg("progress") = py::none(),
             "Runs a collection from option texts keyed by the command line's names.");
}

}  // namespace pendula::python
