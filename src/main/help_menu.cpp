// The help menu: the credit banner and the list of single-key commands, shown until
// a key is pressed; the simulation screen is rebuilt afterwards.
#include "main/swing2.h"

namespace pendula {

void Swing2::showHelpMenu() {
  demtools_.showCreditBanner();
  screen_.printItem("", After::LineEnd);
  screen_.printItem("E  --  exit from the simulation", After::LineEnd);
  screen_.printItem("F  --  write angles (radians) to ASCII files", After::LineEnd);
  screen_.printItem("H  --  display this menu", After::LineEnd);
  screen_.printItem("N  --  input new parameters", After::LineEnd);
  screen_.printItem("P  --  pause until keystroke", After::LineEnd);
  // Resetting and speeding up only mean something once the simulation was slowed down.
  if (control_.delay != 0) {
    screen_.printItem("R  --  reset the simulation to its initial speed", After::LineEnd);
    screen_.printItem("+  --  speed up the simulation", After::LineEnd);
  }
  screen_.printItem("-  --  slow down the simulation", After::LineEnd);
  screen_.printItem("2  --  double the stepsize", After::LineEnd);
  screen_.printItem("5  --  halve the stepsize", After::LineEnd);
  screen_.printItem("@  --  graphics screen dump to dot-matrix printer", After::LineEnd);
  screen_.printItem("&  --  graphics screen dump to laser printer", After::LineEnd);
  screen_.printItem("   --  Press any key to continue  --", After::LineEnd);
  screen_.printItem("", After::LineEnd);
  // Any key closes the menu; it is left in lastKey and carried out as no command.
  demtools_.waitForKey(control_.lastKey);
  showSimulationScreen();
}

}  // namespace pendula
