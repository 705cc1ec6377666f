// The values the main dialogs accept; every range includes its ends.
#pragma once

#include <cstdint>

#include "main/sample_store.h"

namespace pendula::ranges {

inline bool anyValue(float) { return true; }
inline bool velocity(float v) { return v >= -10 && v <= 10; }
inline bool friction(float v) { return v >= 0 && v <= 1; }
inline bool nonNegative(float v) { return v >= 0; }
inline bool coupling(float v) { return v >= 0 && v <= 5; }
inline bool positive(float v) { return v > 0; }
inline bool pointsToIgnore(std::int16_t n) { return n >= 0 && n <= SampleStore::kCapacity; }
inline bool pointsToStore(std::int16_t n) { return n >= 1 && n <= SampleStore::kCapacity; }
inline bool saveChoice(std::int16_t n) { return n >= 0 && n <= 3; }

}  // namespace pendula::ranges
