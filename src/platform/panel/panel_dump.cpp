// The panel's section points written at the end of a run.
#include "platform/panel/panel_dump.h"

#include <cstring>
#include <iostream>

#include "services/files/atomic_output.h"

namespace pendula {

bool writePanelDump(const AnalysisPanel& panel, const std::string& path, std::string* error) {
  AtomicOutput output;
  int failure = output.open(path);
  if (failure == 0) failure = output.write(panel.sectionCsv());
  if (failure == 0) failure = output.commit();
  if (failure == 0) return true;
  output.abandon();
  if (error) *error = std::strerror(failure);
  return false;
}

void writePanelDumpIfAsked(const AnalysisPanel& panel, const std::string& path) {
  if (path.empty()) return;
  std::string error;
  if (!writePanelDump(panel, path, &error)) {
    std::cerr << "Pendula: cannot write the panel dump " << path << ": " << error << std::endl;
  }
}

}  // namespace pendula
