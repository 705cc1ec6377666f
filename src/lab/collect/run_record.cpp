// Writing and reading run records with nlohmann-json.
#include "lab/collect/run_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "lab/collect/csv_run_header.h"
#include "lab/record/record_build.h"

namespace pendula::lab {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kRecordFormat = 1;

// A CSV's comment lines in a record: few and short, each "# KEY VALUE".
constexpr std::size_t kMaxHeaderLines = 64;
constexpr std::size_t kMaxHeaderLineLength = 256;

json floatEntry(float value) {
  return json{{"printed", inputText(value)}, {"bits", floatBits(value)}};
}

json doubleEntry(double value) {
  return json{{"printed", inputText(value)}, {"bits", doubleBits(value)}};
}

// The comment lines as a list of lines without their line feeds.
json headerEntry(const std::string& header) {
  json lines = json::array();
  std::size_t start = 0;
  while (start < header.size()) {
    const std::size_t end = std::min(header.find('\n', start), header.size());
    lines.push_back(header.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

[[noreturn]] void malformed(const std::string& what) {
  throw UsageError("the run record is not usable: " + what);
}

const json& member(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) malformed(std::string("no \"") + key + "\"");
  return object.at(key);
}

std::int64_t countOf(const json& object, const char* key, std::int64_t lowest) {
  const json& value = member(object, key);
  if (!value.is_number_integer()) malformed(std::string("\"") + key + "\" is not a whole number");
  const auto count = value.get<std::int64_t>();
  if (count < lowest || count > kMaxCount)
    malformed(std::string("\"") + key + "\" is out of range");
  return count;
}

float floatOf(const json& object, const char* key) {
  const json& entry = member(object, key);
  const json& bits = member(entry, "bits");
  if (!bits.is_string()) malformed(std::string("the bits of \"") + key + "\" are not a text");
  try {
    return floatFromBits(bits.get<std::string>());
  } catch (const std::invalid_argument&) {
    malformed(std::string("the bits of \"") + key + "\" are not a float's");
  }
}

double doubleOf(const json& object, const char* key) {
  const json& entry = member(object, key);
  const json& bits = member(entry, "bits");
  if (!bits.is_string()) malformed(std::string("the bits of \"") + key + "\" are not a text");
  try {
    return doubleFromBits(bits.get<std::string>());
  } catch (const std::invalid_argument&) {
    malformed(std::string("the bits of \"") + key + "\" are not a double's");
  }
}

// The comment lines a record keeps, as the CSV holds them; none in a record written
// before CSV files carried their run.
std::string headerOf(const json& record) {
  if (!record.contains("csv_header")) return "";
  const json& lines = record.at("csv_header");
  if (!lines.is_array() || lines.size() > kMaxHeaderLines) {
    malformed("\"csv_header\" is not a short list of lines");
  }
  std::string header;
  for (const json& line : lines) {
    if (!line.is_string()) malformed("a line of \"csv_header\" is not a text");
    const std::string& text = line.get_ref<const std::string&>();
    if (text.size() > kMaxHeaderLineLength || text.rfind("# ", 0) != 0 ||
        text.find_first_of("\r\n") != std::string::npos) {
      malformed("a line of \"csv_header\" is no comment line of a CSV");
    }
    header += text + "\n";
  }
  return header;
}

// A record without a model is a program-model record: the model came later.
LabModel modelOf(const json& record) {
  if (!record.contains("model")) return LabModel::Program;
  const json& name = record.at("model");
  const std::optional<LabModel> model =
      name.is_string() ? labModelNamed(name.get<std::string>()) : std::nullopt;
  if (!model) malformed("\"model\" names no model");
  return *model;
}

}  // namespace

std::string recordText(const CollectSettings& settings, const std::vector<std::string>& commandLine,
                       const std::vector<RecordedOutput>& outputs,
                       const std::vector<std::string>& notes) {
  const bool ode = settings.labModel == LabModel::Ode;
  json inputs = json::object();
  for (const ModelInputField& field : kModelInputFields) {
    inputs[field.name] = ode ? doubleEntry(settings.odeInputs.*field.odeMember)
                             : floatEntry(settings.model.*field.member);
  }
  inputs["ignore"] = settings.ignore;
  inputs["store"] = settings.store;
  inputs["every"] = settings.every;
  if (!settings.sectionPhase) {
    inputs["section"] = nullptr;
  } else {
    inputs["section"] = ode ? doubleEntry(*settings.sectionPhase)
                            : floatEntry(static_cast<float>(*settings.sectionPhase));
  }
  inputs["reference-step"] = settings.referenceStep;
  if (ode) {
    inputs["integrator"] = odeIntegratorName(settings.integrator);
    inputs["tolerance"] = doubleEntry(settings.tolerance);
  }

  const json files = outputsEntry(outputs);
  json record = {
      {"record", "pendula collect"},     {"format", kRecordFormat},
      {"program", programEntry()},       {"model", labModelName(settings.labModel)},
      {"command_line", commandLine},     {"inputs", inputs},
      {"arithmetic", arithmeticEntry()}, {"outputs", files},
  };
  if (settings.csvFile && settings.csvHeader)
    record["csv_header"] = headerEntry(*settings.csvHeader);
  if (!notes.empty()) record["notes"] = notes;
  if (ode) record["ode_arithmetic"] = odeArithmeticEntry("scalar");
  return record.dump(2) + "\n";
}

RunRecord parseRecord(const std::string& text) {
  json record;
  try {
    record = json::parse(text);
  } catch (const json::parse_error&) {
    malformed("it is not JSON");
  }
  // Compared as JSON values: a "record" that is no text is simply another record.
  if (!record.is_object() || !record.contains("record") ||
      record.at("record") != "pendula collect") {
    malformed("it is not the record of a pendula collect run");
  }
  RunRecord result;
  CollectSettings& settings = result.settings;
  settings.labModel = modelOf(record);
  const bool ode = settings.labModel == LabModel::Ode;
  const json& inputs = member(record, "inputs");
  for (const ModelInputField& field : kModelInputFields) {
    if (ode) {
      settings.odeInputs.*field.odeMember = doubleOf(inputs, field.name);
    } else {
      settings.model.*field.member = floatOf(inputs, field.name);
    }
  }
  settings.ignore = countOf(inputs, "ignore", 0);
  settings.store = countOf(inputs, "store", 1);
  settings.every = countOf(inputs, "every", 1);
  if (!member(inputs, "section").is_null()) {
    settings.sectionPhase = ode ? doubleOf(inputs, "section") : floatOf(inputs, "section");
  }
  const json& reference = member(inputs, "reference-step");
  if (!reference.is_boolean()) malformed("\"reference-step\" is not true or false");
  settings.referenceStep = reference.get<bool>();
  if (ode) {
    const json& integrator = member(inputs, "integrator");
    const std::optional<OdeIntegrator> named =
        integrator.is_string() ? odeIntegratorNamed(integrator.get<std::string>()) : std::nullopt;
    if (!named) malformed("\"integrator\" names no integrator");
    settings.integrator = *named;
    settings.tolerance = doubleOf(inputs, "tolerance");
  }
  settings.leftFile.reset();
  settings.rightFile.reset();
  settings.csvHeader = headerOf(record);

  const json& files = member(record, "outputs");
  if (!files.is_array()) malformed("\"outputs\" is not a list");
  for (const json& file : files) {
    RecordedOutput output;
    const json& role = member(file, "role");
    const json& path = member(file, "path");
    const json& hash = member(file, "sha256");
    if (!role.is_string() || !path.is_string() || !hash.is_string()) {
      malformed("an output without role, path or sha256");
    }
    output.role = role.get<std::string>();
    output.path = path.get<std::string>();
    output.sha256 = hash.get<std::string>();
    if (output.role != "left" && output.role != "right" && output.role != "csv") {
      malformed("an output of role " + inQuotes(output.role));
    }
    for (const RecordedOutput& earlier : result.outputs) {
      if (earlier.role == output.role) malformed("two outputs of role " + inQuotes(output.role));
    }
    result.outputs.push_back(output);
    // The files to compare are named by the record, not by a command line.
    std::optional<std::string>& name = output.role == "left"    ? settings.leftFile
                                       : output.role == "right" ? settings.rightFile
                                                                : settings.csvFile;
    name = output.path;
  }
  return result;
}

}  // namespace pendula::lab
