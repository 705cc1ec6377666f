// The credit banner: the program title and the credit line, which is kept in the
// program with every non-blank character one code higher than it is shown.
#include <string>
#include <string_view>

#include "support/demtools.h"

namespace pendula {
namespace {

constexpr std::string_view kScrambledCredit =
    "Qfoevmb jt gsff tpguxbsf; tibsf ju boe dibohf ju gsffmz/";

}  // namespace

void Demtools::showCreditBanner() {
  step([&] {
    Screen& screen = machine_.screen;
    step([&] { screen.resetViewport(); });
    step([&] { screen.clearScreen(); });
    step([&] { screen.printItem(machine_.title()); });
    step([&] { screen.printItem("   "); });
    for (const char stored : kScrambledCredit) {
      const char shown = stored == ' ' ? stored : static_cast<char>(stored - 1);
      step([&] { screen.printItem(std::string(1, shown)); });
    }
    step([&] { screen.printItem("", After::LineEnd); });
  });
}

}  // namespace pendula
