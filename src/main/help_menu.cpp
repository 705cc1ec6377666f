// The help menu: the credit banner and the list of single-key commands, shown until
// a key is pressed; the simulation screen is rebuilt afterwards.
#include "main/swing2.h"

namespace pendula {

namespace {

struct MenuLine {
  const char* text;
  // Resetting and speeding up only mean something once the simulation was slowed down.
  bool onlyWhenSlowedDown;
};

constexpr MenuLine kMenu[] = {
    {"", false},
    {"E  --  exit from the simulation", false},
    {"F  --  write angles (radians) to ASCII files", false},
    {"H  --  display this menu", false},
    {"N  --  input new parameters", false},
    {"P  --  pause until keystroke", false},
    {"R  --  reset the simulation to its initial speed", true},
    {"+  --  speed up the simulation", true},
    {"-  --  slow down the simulation", false},
    {"2  --  double the stepsize", false},
    {"5  --  halve the stepsize", false},
    {"@  --  graphics screen dump to dot-matrix printer", false},
    {"&  --  graphics screen dump to laser printer", false},
    {"   --  Press any key to continue  --", false},
    {"", false},
};

}  // namespace

void Swing2::showHelpMenu() {
  demtools_.showCreditBanner();
  for (const MenuLine& line : kMenu) {
    if (!line.onlyWhenSlowedDown || control_.delay != 0) {
      screen_.printItem(line.text, After::LineEnd);
    }
  }
  // Any key closes the menu; it is left in lastKey and carried out as no command.
  demtools_.waitForKey(control_.lastKey);
  showSimulationScreen();
}

}  // namespace pendula
