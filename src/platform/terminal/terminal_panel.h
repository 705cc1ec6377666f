// The analysis panel as terminal cells, right of the emulated screen, as the window
// draws it: the readout and the legend in text, then the phase portrait and the drive's
// section in braille dots, each under its title and velocity range and over its angle
// ticks (-pi, 0, pi). The right pendulum is in the bobs' red, the left one in the rods'
// magenta (a cell takes the colour of the one with more points in it): bright where a
// cell is dense, with a dot of at least a quarter of the fullest dot's count (or holds
// the trail's newer half), dark where it is sparse.
#pragma once

#include <string>

#include "platform/panel/analysis_panel.h"
#include "platform/terminal/terminal_render.h"

namespace pendula {

// The panel's width in terminal columns, and the blank column between it and the screen.
inline constexpr int kTerminalPanelColumns = 30;
inline constexpr int kTerminalPanelGap = 1;

// The braille rows of each of the two areas in a panel of `rows` rows.
int terminalPanelAreaRows(int rows);

// The panel as `rows` rows of kTerminalPanelColumns cells.
TerminalPicture renderTerminalPanel(const AnalysisPanel& panel, int rows);

// A blank panel of `rows` rows: what a cleared terminal shows where the panel goes.
TerminalPicture blankTerminalPanel(int rows);

// The one line shown when the terminal is too narrow for the panel beside the screen.
std::string panelTooNarrowText(int neededColumns, int terminalColumns);

}  // namespace pendula
