// Pictures of the emulated screen as files: a PNG as it is shown, and a PDF page
// as a laser printer prints a screen dump.
#pragma once

#include <string>

namespace pendula {

class Screen;

// One pixel per emulated pixel, in the colours of the screen's palette. On failure
// returns false, leaves no partial file and, when `error` is given, says why.
bool writePng(const Screen& screen, const std::string& path, std::string* error = nullptr);

// One A4 page, black on white (colour 0 is the paper, every other colour prints
// black), the picture shown at the 4:3 ratio of a PC monitor, centred and with
// crisp pixels. Failures as for writePng.
bool writePdf(const Screen& screen, const std::string& path, std::string* error = nullptr);

}  // namespace pendula
