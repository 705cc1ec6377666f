// The file-name entry: a default name, the default's extension added to a bare name,
// and a trial open for writing that asks again when the file system refuses the name.
#include <string>

#include "services/line_reader.h"
#include "support/demtools.h"

namespace pendula {

std::string Demtools::askFileForWriting(const std::string& defaultName) {
  std::string name;
  step([&] {
    Screen& screen = machine_.screen;
    const std::string extension =
        defaultName.size() > 4 ? defaultName.substr(defaultName.size() - 4) : defaultName;
    for (;;) {
      step([&] { screen.resetViewport(); });
      step([&] { screen.clearScreen(); });
      step([&] { screen.printItem("Warning:", After::LineEnd); });
      step([&] {
        screen.printItem("Be sure destination disk has enough free space for file.",
                         After::LineEnd);
      });
      step([&] { screen.printItem("", After::LineEnd); });
      step([&] { screen.printItem("Press <ENTER> for "); });
      step([&] { screen.printItem(defaultName, After::LineEnd); });
      step([&] { screen.printItem("Enter ASCII filename ("); });
      step([&] { screen.printItem(extension); });
      step([&] { screen.printItem("): "); });
      std::string typed;
      step([&] { typed = readLine(screen, machine_.keyboard); });
      // The completed name stands on the row where the user typed.
      if (typed.empty()) {
        step([&] { screen.printItem(defaultName, After::LineEnd); });
        name = defaultName;
      } else if (typed.find('.') == std::string::npos) {
        step([&] { screen.printItem(extension, After::LineEnd); });
        name = typed + extension;
      } else {
        step([&] { screen.printItem("", After::LineEnd); });
        name = typed;
      }
      // "bad" must mean that this open failed, not a failure left from before (the
      // settings file of the screen set-up), which would ask again with file 1 open.
      fileStatus_ = "good";
      step([&] { machine_.files.openFile(name, 1, FileMode::Output); });
      if (fileStatus_ != "bad") return;
      fileStatus_ = "good";
    }
  });
  return name;
}

}  // namespace pendula
