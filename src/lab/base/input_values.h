// Option values of the lab read as the program reads typed numbers: the program's own
// text-to-number rules, stored into a 32-bit float as the dialogs store them, and
// checked against the dialog's range. A refused value is a UsageError naming the
// option, the value and what is accepted.
#pragma once

#include <cstdint>
#include <string>

namespace pendula::lab {

// The values a model input accepts; every range includes its ends.
enum class ValueRange { Any, Velocity, Friction, NonNegative, Coupling, Positive };

// The words of a message for `range`, e.g. "a number from 0 to 1".
std::string describe(ValueRange range);

// `text` as a 32-bit float of `range`; throws UsageError naming `option`.
float readModelValue(const std::string& option, const std::string& text, ValueRange range);

// `text` as a double of `range` for the ode model: a decimal text is read to the
// nearest double; the program's other number forms (&H, &O) as the program reads
// them. "Any" takes every finite double. Throws UsageError naming `option`.
double readOdeValue(const std::string& option, const std::string& text, ValueRange range);

// Whether `value` lies within `range` (a finite double for Any).
bool acceptsValue(double value, ValueRange range);

// The words of a message for `range` of the ode model's values.
std::string describeOde(ValueRange range);

// `text` as a whole decimal number from `lowest` to `highest`; throws UsageError.
std::int64_t readCount(const std::string& option, const std::string& text, std::int64_t lowest,
                       std::int64_t highest);

}  // namespace pendula::lab
