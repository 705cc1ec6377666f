// The file-name entry: a default name, the default's extension added to a bare name,
// and a trial open for writing that asks again when the file system refuses the name.
#include <string>

#include "services/line_reader.h"
#include "services/runtime/errors.h"
#include "support/demtools.h"

namespace pendula {

std::string Demtools::askFileForWriting(const std::string& defaultName) {
  std::string name;
  step([&] {
    Screen& screen = machine_.screen;
    const std::string extension =
        defaultName.size() > 4 ? defaultName.substr(defaultName.size() - 4) : defaultName;
    bool pathNotFound = false;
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
      if (pathNotFound) {
        // Why the name is asked again, on the row below the entry, before it is typed.
        step([&] {
          const int row = screen.cursorRow(), column = screen.cursorColumn();
          screen.moveCursor(row + 1, 1);
          screen.printItem(errorText(76));
          screen.moveCursor(row, column);
        });
      }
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
      pathNotFound_ = false;
      openingEnteredName_ = true;
      step([&] { machine_.files.openFile(name, 1, FileMode::Output); });
      openingEnteredName_ = false;
      if (fileStatus_ != "bad") return;
      fileStatus_ = "good";
      pathNotFound = pathNotFound_;
    }
  });
  return name;
}

}  // namespace pendula
