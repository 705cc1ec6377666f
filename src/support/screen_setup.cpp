// The adapter table: screen mode, text geometry and scales of each adapter.
#include "support/screen_setup.h"

#include <array>

namespace pendula {

const AdapterInfo* findAdapter(int adapter) {
  static const std::array<AdapterInfo, 4> adapters{{
      {1, "CGA", 2, 25, 200.0f, 1.0f, 1.0f},
      {2, "EGA", 9, 25, 350.0f, 1.75f, 1.0f},
      {3, "VGA", 12, 30, 480.0f, 2.4f, 1.2f},
      {4, "Hercules", 3, 25, 348.0f, 1.74f, 1.0f},
  }};
  if (adapter < 1 || adapter > 4) return nullptr;
  return &adapters[adapter - 1];
}

}  // namespace pendula
