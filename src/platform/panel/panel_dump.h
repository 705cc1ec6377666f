// The analysis panel's debug dump: its section points at the end of the run, in the CSV
// that collect --section 0 writes, so that the two can be compared byte for byte.
#pragma once

#include <string>

#include "platform/panel/analysis_panel.h"

namespace pendula {

// Writes the dump to `path` through the atomic writer; on failure returns false and
// puts the reason into `error`, leaving an old file untouched.
bool writePanelDump(const AnalysisPanel& panel, const std::string& path, std::string* error);

// Writes the dump when `path` is not empty; a failure is one line on stderr.
void writePanelDumpIfAsked(const AnalysisPanel& panel, const std::string& path);

}  // namespace pendula
