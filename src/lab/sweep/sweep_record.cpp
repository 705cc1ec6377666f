// Writing and reading a sweep's run record with nlohmann-json.
#include "lab/sweep/sweep_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "lab/base/lab_errors.h"
#include "lab/record/record_build.h"
#include "lab/record/sha256.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/sweep/files/sweep_output.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

using nlohmann::json;

// 2 since a sweep's files name their run (kNamedFileFormat); a record of format 1, or
// of none, is of files in the first layout.
constexpr int kRecordFormat = 2;
// These two texts go into the record's inputs, and inputDifferences compares them like any number
// there, so a new wording would show up as a difference in every record written with the old one.
// For FROM 0, TO 1 and COUNT 5 the rule puts i = 2 at 0.5.
constexpr const char* kGridRule = "FROM + i (TO - FROM) / (COUNT - 1) in double, stored as float";
constexpr const char* kOdeGridRule = "FROM + i (TO - FROM) / (COUNT - 1) in double";

// Does not return, so the code after a failed check may rely on what was checked.
[[noreturn]] void malformed(const std::string& what) {
  throw UsageError("the run record is not usable: " + what);
}

std::string keyText(const char* key) { return std::string("\"") + key + "\""; }

// How the options keep each kind of field: texts as texts, an absent option as null.
json saved(const std::string& text) { return text; }
// Null keeps an absent option apart from one given as an empty text, and loading restores that
// difference.
json saved(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }
json saved(const std::vector<std::string>& texts) { return texts; }
json saved(std::int64_t number) { return number; }
json saved(bool flag) { return flag; }
// The values are keyed by option name and not by position, and loading finds them by name again,
// so a record does not depend on the order of SweepValue. All kSweepValueCount names are written,
// those not given as null.
json saved(const std::array<std::optional<std::string>, kSweepValueCount>& values) {
  json object = json::object();
  for (int v = 0; v < kSweepValueCount; ++v) {
    object[infoOf(static_cast<SweepValue>(v)).option] = saved(values[v]);
  }
  return object;
}

// Each of these overloads checks the JSON type before it calls get, which would otherwise throw
// the JSON library's own exception instead of the one line malformed gives. The key serves only
// for that line.
void loaded(const json& value, const char* key, std::string& text) {
  if (!value.is_string()) malformed("the option " + keyText(key) + " is not a text");
  text = value.get<std::string>();
}
void loaded(const json& value, const char* key, std::optional<std::string>& text) {
  if (value.is_null()) {
    text.reset();
    return;
  }
  if (!value.is_string()) malformed("the option " + keyText(key) + " is neither a text nor null");
  text = value.get<std::string>();
}
// The list is replaced and not extended; a single item that is not a text refuses the whole
// record.
void loaded(const json& value, const char* key, std::vector<std::string>& texts) {
  if (!value.is_array()) malformed("the option " + keyText(key) + " is not a list");
  texts.clear();
  for (const json& item : value) {
    if (!item.is_string()) malformed("the option " + keyText(key) + " holds something not a text");
    texts.push_back(item.get<std::string>());
  }
}
// A number written with a fraction or exponent, such as 5.0, is a floating value to the JSON
// library and is refused here.
void loaded(const json& value, const char* key, std::int64_t& number) {
  if (!value.is_number_integer()) malformed("the option " + keyText(key) + " is not a number");
  number = value.get<std::int64_t>();
}
void loaded(const json& value, const char* key, bool& flag) {
  if (!value.is_boolean()) malformed("the option " + keyText(key) + " is not true or false");
  flag = value.get<bool>();
}
// Names absent from the object leave their values as they were, while a null clears one. The inner
// call is the overload for an optional text, with the value's own name for its message.
void loaded(const json& value, const char* key,
            std::array<std::optional<std::string>, kSweepValueCount>& values) {
  if (!value.is_object()) malformed("the option " + keyText(key) + " is not an object");
  for (auto item = value.begin(); item != value.end(); ++item) {
    const std::optional<SweepValue> named = sweepValueNamed(item.key());
    if (!named) malformed("the value " + inQuotes(item.key()) + " is none of the ten");
    loaded(item.value(), item.key().c_str(), values[static_cast<int>(*named)]);
  }
}

// One field of SweepOptions in the record's "options". A field missing from a record
// keeps its default: the record was written before the option existed.
struct OptionField {
  // The name in the record, which must stay as it is for older records to be read; a renamed key
  // would be passed over and its field left at the default.
  const char* key;
  json (*save)(const SweepOptions& options);
  void (*load)(const json& value, const char* key, SweepOptions& options);
};

// Builds the pair of functions for one member. The member is a template argument and not a
// captured value, so the lambdas capture nothing and convert to the plain function pointers of
// OptionField; the member's type then picks the overload of saved and loaded.
template <auto Member>
constexpr OptionField optionField(const char* key) {
  return {key, [](const SweepOptions& options) { return saved(options.*Member); },
          [](const json& value, const char* name, SweepOptions& options) {
            loaded(value, name, options.*Member);
          }};
}

// Every option of a sweep; the command line is kept beside them as "command_line", and
// afterRound, a hook for tests, is no option.
const OptionField kOptionFields[] = {
    optionField<&SweepOptions::model>("model"),
    optionField<&SweepOptions::vary>("vary"),
    optionField<&SweepOptions::values>("values"),
    optionField<&SweepOptions::ignore>("ignore"),
    optionField<&SweepOptions::store>("store"),
    optionField<&SweepOptions::sections>("sections"),
    optionField<&SweepOptions::measures>("measure"),
    optionField<&SweepOptions::section>("section"),
    optionField<&SweepOptions::periodTolerance>("period-tolerance"),
    optionField<&SweepOptions::follow>("follow"),
    optionField<&SweepOptions::output>("output"),
    optionField<&SweepOptions::plot>("plot"),
    optionField<&SweepOptions::size>("size"),
    optionField<&SweepOptions::threads>("threads"),
    optionField<&SweepOptions::checkpoint>("checkpoint"),
    optionField<&SweepOptions::checkpointEvery>("checkpoint-every"),
    optionField<&SweepOptions::quiet>("quiet"),
    optionField<&SweepOptions::blockPoints>("block-points"),
    optionField<&SweepOptions::record>("record"),
};

// Makes the accessor for an option that names a file. It returns a pointer into the options
// themselves, so a change through it changes them, and null when the file was not asked for: an
// empty text for a plain string, no value for an optional one.
template <auto Member>
SweepFileOption fileOption(const char* role) {
  return {role, [](SweepOptions& options) -> std::string* {
            auto& field = options.*Member;
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
              return field.empty() ? nullptr : &field;
            } else {
              return field ? &*field : nullptr;
            }
          }};
}

// The measures by name, in the order of the output's columns.
struct MeasureFlag {
  const char* name;
  bool SweepMeasures::*flag;
};
// The inputs list the chosen measures in this order and inputDifferences compares them by
// position, so moving a row would make older records differ.
const MeasureFlag kMeasureFlags[] = {
    {"section", &SweepMeasures::section},   {"lyapunov", &SweepMeasures::lyapunov},
    {"range", &SweepMeasures::range},       {"period", &SweepMeasures::period},
    {"spectrum", &SweepMeasures::spectrum},
};

std::string trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The bits stand beside the printed form because two different floats can look alike in print, and
// inputDifferences compares both.
json floatEntry(float value) {
  return {{"printed", trimmed(printedForm(value))}, {"bits", floatBits(value)}};
}

// Keeps the text as it was typed next to the double it gave, so a change in how the text is read
// shows in the value or the bits while the text stays equal.
json doubleEntry(const std::string& text, double value) {
  return {{"text", text}, {"value", shortestText(value)}, {"bits", doubleBits(value)}};
}

// A value of the model the sweep ran: a float's printed form and bits, or a double's.
json valueEntry(LabModel model, double value) {
  // The program model's numbers are narrowed to float before they are recorded, so the entry for
  // 0.1 holds the nearest float, about 0.10000000149, and not the double.
  if (model == LabModel::Program) return floatEntry(static_cast<float>(value));
  return {{"value", shortestText(value)}, {"bits", doubleBits(value)}};
}

// FROM, TO and COUNT of a --vary text that parseVary has accepted.
std::array<std::string, 3> varyParts(const std::string& vary) {
  // Nothing is checked here, so the text must have the '=' and both colons. "NAME=0.5:1.5:101"
  // gives "0.5", "1.5" and "101".
  const std::string rest = vary.substr(vary.find('=') + 1);
  const std::size_t colon1 = rest.find(':');
  const std::size_t colon2 = rest.find(':', colon1 + 1);
  return {rest.substr(0, colon1), rest.substr(colon1 + 1, colon2 - colon1 - 1),
          rest.substr(colon2 + 1)};
}

// What the option texts gave: the numbers the sweep ran with, bit for bit.
json inputsEntry(const SweepOptions& options, const SweepSettings& settings) {
  json axes = json::array();
  // Marks the values that an axis varies, so that "fixed" below lists just the others and no value
  // stands in both places.
  std::array<bool, kSweepValueCount> varied{};
  for (std::size_t k = 0; k < settings.grid.axes.size(); ++k) {
    const GridAxis& axis = settings.grid.axes[k];
    varied[static_cast<int>(axis.value)] = true;
    // Axis k comes from the k-th --vary text, so one index serves both lists. An axis that is not
    // even was given as a list of values and has no FROM, TO and COUNT to split.
    if (!axis.even()) {
      // A list: each value's text and what it gave.
      const std::string& vary = options.vary.at(k);
      json values = json::array();
      std::size_t start = vary.find('=') + 1;
      for (std::size_t i = 0; i < axis.list.size(); ++i) {
        // After the last value find returns npos: the length npos - start then reaches to the end
        // of the text, and start wraps to 0 just as the loop ends. In "NAME=1,2.5" the first pass
        // takes "1" and the second "2.5".
        const std::size_t comma = vary.find(',', start);
        values.push_back(doubleEntry(vary.substr(start, comma - start), axis.list[i]));
        start = comma + 1;
      }
      // The count has no "text" here, since it follows from the number of listed values and was
      // not typed.
      axes.push_back({{"name", infoOf(axis.value).option},
                      {"values", values},
                      {"count", {{"value", axis.count}}},
                      {"first", valueEntry(settings.model, axis.at(0))},
                      {"last", valueEntry(settings.model, axis.at(axis.count - 1))}});
      continue;
    }
    const auto [from, to, count] = varyParts(options.vary.at(k));
    // First and last are taken from the axis itself and narrowed as the model needs, so they
    // record what the grid rule gave at its two ends besides the numbers it started from.
    axes.push_back({{"name", infoOf(axis.value).option},
                    {"from", doubleEntry(from, axis.from)},
                    {"to", doubleEntry(to, axis.to)},
                    {"count", {{"text", count}, {"value", axis.count}}},
                    {"first", valueEntry(settings.model, axis.at(0))},
                    {"last", valueEntry(settings.model, axis.at(axis.count - 1))}});
  }
  json fixed = json::object();
  for (int v = 0; v < kSweepValueCount; ++v) {
    const auto value = static_cast<SweepValue>(v);
    if (!varied[v]) fixed[infoOf(value).option] = valueEntry(settings.model, settings.base[value]);
  }
  json measures = json::array();
  for (const MeasureFlag& measure : kMeasureFlags) {
    if (settings.measures.*measure.flag) measures.push_back(measure.name);
  }
  // The keys and their nesting become the paths that inputDifferences compares and prints, so a
  // renamed or moved key makes older records report a missing input.
  return {{"grid",
           {{"rule", settings.model == LabModel::Ode ? kOdeGridRule : kGridRule},
            {"order", "the last axis varies fastest"},
            {"points", settings.grid.points()},
            {"axes", axes}}},
          {"fixed", fixed},
          {"ignore", settings.ignore},
          {"store", settings.store},
          {"sections", settings.measures.sections},
          {"measures", measures},
          {"section", valueEntry(settings.model, settings.measures.sectionPhase)},
          {"period-tolerance",
           doubleEntry(options.periodTolerance, settings.measures.periodTolerance)}};
}

// The reference points into the object passed in, so that object must outlive it. Something that
// is not an object is reported as lacking the key.
const json& member(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) malformed("no " + keyText(key));
  return object.at(key);
}

// Whether `object` has `text` under `key`; any other value, of any type, is not it.
bool holds(const json& object, const char* key, const char* text) {
  return object.is_object() && object.contains(key) && object.at(key) == text;
}

RecordedOutput outputOf(const json& file) {
  const json& role = member(file, "role");
  const json& path = member(file, "path");
  const json& hash = member(file, "sha256");
  const json& bytes = member(file, "bytes");
  // The parser stores whole numbers from 0 up as unsigned, so this test refuses a negative or
  // fractional size.
  if (!role.is_string() || !path.is_string() || !hash.is_string() || !bytes.is_number_unsigned()) {
    malformed("an output without role, path, bytes or sha256");
  }
  return {role.get<std::string>(), path.get<std::string>(), bytes.get<std::uint64_t>(),
          hash.get<std::string>()};
}

// The size and SHA-256 of a file as it lies, read back in pieces.
// The output `name` as the record keeps it, its bytes read from `from`.
RecordedOutput readBack(const char* role, const std::string& from, const std::string& name,
                        const std::string& record) {
  // The bytes may still lie under another name than the final one, so the file is opened by
  // `from`, while the message and the record use `name`.
  std::ifstream in(from, std::ios::binary);
  const auto failed = [&] {
    // When errno was left at 0 the message falls back to EIO, so a failure is not reported as a
    // success.
    return SweepFileError("cannot read " + quotedText(name) +
                          " back for the record: " + std::strerror(errno != 0 ? errno : EIO));
  };
  if (!in) throw failed();
  Sha256 hash;
  std::uint64_t bytes = 0;
  std::array<char, 1 << 16> buffer;
  // The last piece is usually short: read then reports failure, yet gcount still tells how many
  // bytes came. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    hash.update(std::string_view(buffer.data(), got));
    bytes += got;
  }
  // Reaching the end of the file sets the stream's fail and eof flags but not bad, so only a real
  // read error throws here and no hash of a partly read file is returned.
  if (in.bad()) throw failed();
  return {role, pathForRecord(name, record), bytes, hash.hexDigest()};
}

}  // namespace

// The one list of options that name output files, built on the first call. The constructor's
// check, finish and parseSweepRecord go through it, and its order is the order of the recorded
// outputs. A role is also shown as the option's name in messages, so the two should stay equal.
const std::vector<SweepFileOption>& sweepFileOptions() {
  static const std::vector<SweepFileOption> files = {
      fileOption<&SweepOptions::output>("output"),
      fileOption<&SweepOptions::plot>("plot"),
  };
  return files;
}

std::string sweepRecordText(const SweepOptions& options, const SweepSettings& settings,
                            const std::vector<RecordedOutput>& outputs,
                            const std::vector<std::string>& notes) {
  json given = json::object();
  // Options left at their defaults are saved too, so a later change of a default does not alter
  // what this record describes.
  for (const OptionField& field : kOptionFields) given[field.key] = field.save(options);
  const json files = outputsEntry(outputs);
  // The JSON library keeps an object's keys sorted, so the order of the entries here is not the
  // order in the file.
  json record = {
      {"record", "pendula sweep"},
      {"kind", "sweep"},
      {"format", kRecordFormat},
      {"program", programEntry()},
      {"command_line", options.commandLine},
      {"options", given},
      {"inputs", inputsEntry(options, settings)},
      {"arithmetic", arithmeticEntry()},
      {"outputs", files},
  };
  if (!notes.empty()) record["notes"] = notes;
  // Added only for the ode model, whose results come from the kernel named here; a record of the
  // program model has no such entry.
  if (settings.model == LabModel::Ode) {
    record["ode_arithmetic"] = odeArithmeticEntry(odeKernelName(odeProcessKernel()));
  }
  return record.dump(2) + "\n";
}

bool isSweepRecord(const std::string& text) {
  // With exceptions turned off, a text that is not JSON gives a discarded value, which is no
  // object, so the answer is false and nothing is thrown. Only the kind is looked at; the full
  // checks are left to parseSweepRecord.
  const json record = json::parse(text, nullptr, false);
  return holds(record, "kind", "sweep");
}

SweepRecord parseSweepRecord(const std::string& text) {
  const json record = json::parse(text, nullptr, false);
  if (record.is_discarded()) malformed("it is not JSON");
  if (!holds(record, "record", "pendula sweep") || !holds(record, "kind", "sweep")) {
    malformed("it is not the record of a pendula sweep");
  }
  SweepRecord result;
  // Verify writes the files as this record's program did: in its layout, naming its
  // version.
  const json format = record.value("format", json(1));
  if (!format.is_number_integer()) malformed("\"format\" is not a whole number");
  // A record without "format" counts as 1 and gets the first layout; 2 and anything above it get
  // the named one.
  result.options.fileFormat = format.get<std::int64_t>() >= 2 ? kNamedFileFormat : kFirstFileFormat;
  // A record without a readable version is still accepted and leaves programVersion at its
  // default, this program's own.
  if (record.contains("program") && record.at("program").is_object() &&
      record.at("program").contains("version") && record.at("program").at("version").is_string()) {
    result.options.programVersion = record.at("program").at("version").get<std::string>();
    // The version goes into the files' first line: a short text of printable characters.
    const std::string& version = result.options.programVersion;
    // A line break would split that first line in two. The range 0x20 to 0x7e also refuses tabs
    // and every byte of a non-ASCII character; an empty version passes.
    if (version.size() > 64 || std::any_of(version.begin(), version.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e;
        })) {
      malformed("the program's version is not a short line of text");
    }
  }
  const json& given = member(record, "options");
  if (!given.is_object()) malformed("\"options\" is not an object");
  // The loop goes over the known fields and not over the record's keys, so a key that no field has
  // is passed over silently.
  for (const OptionField& field : kOptionFields) {
    if (given.contains(field.key)) field.load(given.at(field.key), field.key, result.options);
  }
  // This option is kept as a number and not as a text, so its range is checked here. 0 stays
  // allowed, as it lets the runner choose the block size.
  if (result.options.blockPoints < 0 || result.options.blockPoints > kMaxGridPoints) {
    malformed("the option \"block-points\" is out of range");
  }
  if (record.contains("command_line")) {
    loaded(record.at("command_line"), "command_line", result.options.commandLine);
  }
  const json& inputs = member(record, "inputs");
  if (!inputs.is_object()) malformed("\"inputs\" is not an object");
  // Kept as JSON text, which inputDifferences can parse again without a check because dump wrote
  // it.
  result.recordedInputs = inputs.dump();

  const json& files = member(record, "outputs");
  if (!files.is_array()) malformed("\"outputs\" is not a list");
  for (const json& file : files) {
    const RecordedOutput output = outputOf(file);
    bool known = false;
    for (const SweepFileOption& option : sweepFileOptions()) {
      known = known || output.role == option.role;
    }
    if (!known) malformed("an output of role " + inQuotes(output.role));
    // Each new output is compared with those already taken, so a role appears at most once and the
    // comparison with the options below has a clear answer.
    for (const RecordedOutput& earlier : result.outputs) {
      if (earlier.role == output.role) malformed("two outputs of role " + inQuotes(output.role));
    }
    result.outputs.push_back(output);
  }
  // Every file the options name has its recorded output, and no other is recorded.
  for (const SweepFileOption& option : sweepFileOptions()) {
    bool recorded = false;
    for (const RecordedOutput& output : result.outputs)
      recorded = recorded || output.role == option.role;
    // Both sides are truth values, so != catches either mismatch: a file named without a recorded
    // output, or an output recorded for an option left out. A null "plot" with an output of role
    // "plot" gives false != true and is refused.
    if ((option.name(result.options) != nullptr) != recorded) {
      malformed(std::string("the option \"") + option.role + "\" and the outputs disagree");
    }
  }
  return result;
}

std::vector<std::string> inputDifferences(const SweepRecord& record,
                                          const SweepSettings& settings) {
  // flatten turns the nested inputs into one level of paths and plain values, so a difference is
  // reported at the single number, for instance as "inputs/grid/axes/0/from/bits". The settings
  // must be those made from record.options, since inputsEntry takes the texts from one and the
  // numbers from the other.
  const json recorded = json::parse(record.recordedInputs).flatten();
  const json now = inputsEntry(record.options, settings).flatten();
  std::vector<std::string> lines;
  // Only the recorded paths are walked. An input that is given now but absent from the record is
  // not reported, so an entry added to inputsEntry later does not make older records differ.
  for (auto item = recorded.begin(); item != recorded.end(); ++item) {
    const std::string name = "inputs" + item.key();
    if (!now.contains(item.key())) {
      lines.push_back(name + ": the record has " + item.value().dump() +
                      ", the recorded options give none");
    } else if (now.at(item.key()) != item.value()) {
      lines.push_back(name + ": the record has " + item.value().dump() +
                      ", the recorded options give " + now.at(item.key()).dump() + " now");
    }
  }
  return lines;
}

SweepRecordFile::SweepRecordFile(const SweepOptions& options, const SweepSettings& settings)
    : options_(options), settings_(settings), path_(options.record.value_or("")) {
  // An option without a value and one with an empty text both end here.
  if (path_.empty()) throw SweepUsageError("--record needs a file name");
  for (const SweepFileOption& file : sweepFileOptions()) {
    const std::string* name = file.name(options_);
    if (name == nullptr) continue;
    struct stat info {};
    // A file that does not exist yet makes stat fail and passes, as the sweep will create it.
    // Something like a pipe or a terminal is refused, because finish has to read the bytes back.
    if (::stat(name->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      throw SweepUsageError("--record: " + quotedText(*name) +
                            " is not a regular file, so its bytes cannot be recorded");
    }
  }
  // Opened only after the checks above, so a refused output name leaves no record file opened.
  // Like the other calls on file_, open gives 0 on success and otherwise an error number for
  // strerror.
  if (const int error = file_.open(path_)) {
    throw SweepUsageError("--record " + quotedText(path_) + ": " + std::strerror(error));
  }
}

// Hashes the outputs and writes the record, but leaves putting it into place to commit. The
// outputs must be completely written before this call, since their size and hash are taken from
// the bytes on disk. `finished` maps an output's final name to the path where its bytes lie now; a
// name not in it is read under its own name.
void SweepRecordFile::finish(const std::vector<std::string>& notes,
                             const std::map<std::string, std::string>& finished) {
  std::vector<RecordedOutput> outputs;
  for (const SweepFileOption& file : sweepFileOptions()) {
    if (const std::string* name = file.name(options_)) {
      const auto at = finished.find(*name);
      outputs.push_back(
          readBack(file.role, at != finished.end() ? at->second : *name, *name, path_));
    }
  }
  const std::string text = sweepRecordText(options_, settings_, outputs, notes);
  int error = file_.write(text);
  // sync runs only after a good write, so the first error is the one reported.
  if (error == 0) error = file_.sync();
  if (error != 0) {
    // Given up before the throw, so a record that was not fully written is not left for a later
    // commit.
    file_.abandon();
    throw SweepFileError("cannot write " + quotedText(path_) + ": " + std::strerror(error));
  }
}

// To be called after finish has returned normally, when the whole text has been written and
// synced. An error here still means that there is no usable record, so it is thrown with the same
// message as a failed write.
void SweepRecordFile::commit() {
  if (const int error = file_.commit()) {
    throw SweepFileError("cannot write " + quotedText(path_) + ": " + std::strerror(error));
  }
}

std::unique_ptr<SweepRecordFile> openSweepRecord(const SweepOptions& options,
                                                 const SweepSettings& settings) {
  // Without --record the result is null, which callers must test before they call finish or
  // commit.
  if (!options.record) return nullptr;
  return std::make_unique<SweepRecordFile>(options, settings);
}

}  // namespace pendula::lab
