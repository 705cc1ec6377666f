// Run-time error dispatch: which handler takes an error, how it ends, and when an
// error becomes unrecoverable.
#include "services/runtime/errors.h"

#include <array>
#include <cstdio>
#include <utility>

namespace pendula {

void raiseError(int code, SourceLine where) {
  if (code <= 0 || code > 255) code = 5;
  throw RunError{code, where.line()};
}

std::string_view moduleName(ModuleId module) {
  return module == ModuleId::Swing2 ? "SWING2" : "DEMTOOLS";
}

std::string_view errorText(int code) {
  static constexpr std::array<std::pair<int, std::string_view>, 22> texts{{
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {19, "No RESUME"},
      {20, "RESUME without error"},
      {39, "CASE ELSE expected"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {70, "Permission denied"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  }};
  for (const auto& [known, text] : texts) {
    if (known == code) return text;
  }
  return "Unprintable error";
}

std::string unrecoverableReportLine(int code, ModuleId module, unsigned line) {
  std::string name(moduleName(module));
  name.resize(8, ' ');
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(module) & 0xFFFFu,
                line & 0xFFFFu);
  return std::string(errorText(code)) + " in module " + name + " at address " + address;
}

void ErrorSystem::trapErrors(ModuleId module, Handler handler) {
  const bool emptied = !handler;
  slot(module) = std::move(handler);
  if (emptied && handlerRunning_ && module == module_) unrecoverable(code_, module_, line_);
}

void ErrorSystem::retry() {
  if (!handlerRunning_) raiseError(20);
  throw HandlerEnd{Outcome::Completed, 0};
}

void ErrorSystem::continueNext() {
  if (!handlerRunning_) raiseError(20);
  throw HandlerEnd{Outcome::ContinuedNext, 0};
}

void ErrorSystem::continueAt(int point) {
  if (!handlerRunning_) raiseError(20);
  throw HandlerEnd{Outcome::ContinuedAt, point};
}

ErrorSystem::Result ErrorSystem::handle(ModuleId module, const RunError& error, unsigned line) {
  // An error while a handler runs is not handled again; the report names the place
  // of the new error, in the module whose statement raised it.
  if (handlerRunning_) unrecoverable(error.code, module, line);
  code_ = error.code;
  module_ = module;
  line_ = line;
  Handler handler = slot(module);  // a copy: the handler may empty its own slot
  if (!handler) unrecoverable(code_, module_, line_);
  handlerRunning_ = true;
  try {
    handler();
  } catch (const HandlerEnd& end) {
    handlerRunning_ = false;
    code_ = 0;
    return {end.outcome, end.point};
  } catch (const RunError& second) {
    unrecoverable(second.code, module_, second.line);
  }
  // The handler came to its end without retry, continueNext or continueAt.
  unrecoverable(19, module_, line_);
}

void ErrorSystem::unrecoverable(int code, ModuleId module, unsigned line) {
  handlerRunning_ = true;  // nothing is handled any more while the report runs
  std::fprintf(stderr, "%s\n", unrecoverableReportLine(code, module, line).c_str());
  if (reporter_) reporter_(code, module, line);
  throw ProgramEnd{};
}

void ErrorSystem::reset() {
  swing2_ = nullptr;
  demtools_ = nullptr;
  code_ = 0;
  handlerRunning_ = false;
  module_ = ModuleId::Swing2;
  line_ = 0;
}

}  // namespace pendula
