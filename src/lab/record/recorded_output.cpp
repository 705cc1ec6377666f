// Output names relative to the record that names them.
#include "lab/record/recorded_output.h"

#include <filesystem>

namespace pendula::lab {

namespace fs = std::filesystem;

std::string pathForRecord(const std::string& output, const std::string& recordFile) {
  const fs::path target = fs::absolute(output).lexically_normal();
  const fs::path base = fs::absolute(recordFile).parent_path().lexically_normal();
  const fs::path relative = target.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return target.string();
  return relative.string();
}

std::string pathFromRecord(const std::string& recorded, const std::string& recordFile) {
  const fs::path path(recorded);
  if (path.is_absolute()) return recorded;
  return (fs::path(recordFile).parent_path() / path).string();
}

}  // namespace pendula::lab
