// The analysis panel as terminal cells, right of the emulated screen: the readout in
// text, the phase portrait and the drive's section in braille dots, the right pendulum
// in the bobs' red and the left one in the rods' magenta (older trail steps darker).
#pragma once

#include <string>

#include "platform/panel/analysis_panel.h"
#include "platform/terminal/terminal_render.h"

namespace pendula {

// The panel's width in terminal columns, and the blank column between it and the screen.
inline constexpr int kTerminalPanelColumns = 30;
inline constexpr int kTerminalPanelGap = 1;

// The panel as `rows` rows of kTerminalPanelColumns cells.
TerminalPicture renderTerminalPanel(const AnalysisPanel& panel, int rows);

// A blank panel of `rows` rows: what a cleared terminal shows where the panel goes.
TerminalPicture blankTerminalPanel(int rows);

// The one line shown when the terminal is too narrow for the panel beside the screen.
std::string panelTooNarrowText(int neededColumns, int terminalColumns);

}  // namespace pendula
