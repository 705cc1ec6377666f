// Arbitrary video.dat contents read as the screen set-up reads them: two numbers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/files/files.h"
#include "services/runtime/errors.h"

// Writes the input to a file named after the process, so parallel fuzzers do not collide, then
// opens it as file 1 and reads two numbers. RunError codes 62, 13 and 6 are accepted outcomes;
// another code aborts, and other exception types escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pendula-fuzz-video-" + std::to_string(getpid()));
  {
    // The enclosing block closes the stream, so all bytes are on file before it is opened for
    // reading.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A new table for each input starts with number 1 unused, even when the previous input threw
  // before closeAllFiles.
  pendula::FileTable files;
  try {
    files.openFile(path.string(), 1, pendula::FileMode::Input);
    (void)files.readNumber(1);
    (void)files.readNumber(1);
    files.closeAllFiles();
  } catch (const pendula::RunError& error) {
    if (error.code != 62 && error.code != 13 && error.code != 6) std::abort();
  }
  return 0;
}
