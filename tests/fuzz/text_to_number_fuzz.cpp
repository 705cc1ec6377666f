// Arbitrary text through the number conversion and its stores, and arbitrary float
// bits through the printed form: only the program's own errors may come out.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = pendula::textToNumber(text);
    (void)pendula::printedForm(value, pendula::NumberKind::Double);
    (void)pendula::printedForm(pendula::storeSingle(value));
    (void)pendula::storeInteger16(value);
  } catch (const pendula::RunError& error) {
    if (error.code != 6 && error.code != 13) std::abort();
  }
  if (size >= 4) {
    float bitsAsFloat;
    std::memcpy(&bitsAsFloat, data, 4);
    try {
      const std::string printed = pendula::printedForm(bitsAsFloat);
      if (!std::isfinite(bitsAsFloat) || printed.back() != ' ') std::abort();
    } catch (const pendula::RunError& error) {
      // Only infinities and NaN have no printed form.
      if (error.code != 6 || std::isfinite(bitsAsFloat)) std::abort();
    }
  }
  return 0;
}
