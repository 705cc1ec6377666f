// The pieces the main dialogs are made of: line ends, headings and number questions.
#include "main/swing2.h"

namespace pendula {

void Swing2::lineEnds(int count) {
  for (int i = 0; i < count; ++i) screen_.printItem("", After::LineEnd);
}

void Swing2::printHeading(const char* title) {
  screen_.printItem("", After::NextZone);
  screen_.printItem(title, After::LineEnd);
  lineEnds(1);
}

float Swing2::askSingle(const char* explanation, float defaultValue, const char* unit,
                        const char* prompt, bool (*accepted)(float)) {
  // The number's sign place and trailing blank part it from the words around it.
  screen_.printItem(explanation);
  screen_.printItem(defaultValue, unit ? After::Nothing : After::LineEnd);
  if (unit) screen_.printItem(unit, After::LineEnd);
  return ask(
      prompt, [&] { return demtools_.inputSingle(defaultValue); }, accepted);
}

}  // namespace pendula
