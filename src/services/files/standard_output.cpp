// Writing to standard output as the file "-".
#include "services/files/standard_output.h"

#include <unistd.h>

#include "services/files/descriptor_write.h"

namespace pendula {

bool namesStandardOutput(const std::string& name) { return name == "-" || name == "/dev/stdout"; }

int writeStandardOutput(std::string_view bytes, bool (*interrupted)()) {
  return writeAllTo(STDOUT_FILENO, bytes, interrupted);
}

}  // namespace pendula
