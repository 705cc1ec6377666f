// Key files: only a regular file of bounded size is read; devices, FIFOs, directories
// and files past the bound are refused at once with a message naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/headless/key_file.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::TempDir;
using testing::writeFile;

struct RefusedCase {
  const char* what;
  std::function<std::string(const TempDir&)> make;  // makes the file, returns its path
  const char* reason;
};

TEST(KeyFileReading, RefusesWhatIsNoBoundedRegularFile) {
  const std::vector<RefusedCase> cases{
      {"missing", [](const TempDir& d) { return (d / "missing.keys").string(); },
       "No such file or directory"},
      {"directory", [](const TempDir& d) { return d.path().string(); }, "it is a directory"},
      {"endless device", [](const TempDir&) { return std::string("/dev/zero"); },
       "it is not a regular file"},
      {"random device", [](const TempDir&) { return std::string("/dev/urandom"); },
       "it is not a regular file"},
      {"FIFO without writer",
       [](const TempDir& d) {
         ::mkfifo((d / "fifo").c_str(), 0600);
         return (d / "fifo").string();
       },
       "it is not a regular file"},
      {"one byte past the bound",
       [](const TempDir& d) {
         const auto path = d / "huge.keys";
         writeFile(path, "");
         std::filesystem::resize_file(path, kMaxKeyFileBytes + 1);
         return path.string();
       },
       "it is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = c.make(dir);
    try {
      readKeyFile(path);
      ADD_FAILURE() << "accepted";
    } catch (const KeyFileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot read the key file \"" + path + "\": " + c.reason);
    }
  }
}

// A file of exactly the bound is read whole and handed to the parser, which here
// stops at the first token (so the test stays quick): the bound is not a refusal.
TEST(KeyFileReading, FileAtTheBoundIsReadWhole) {
  TempDir dir;
  const auto path = dir / "full.keys";
  std::string contents(kMaxKeyFileBytes, 'x');
  contents.replace(0, 7, "{Bogus}");
  writeFile(path, contents);
  try {
    readKeyFile(path.string());
    FAIL();
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.token(), "{Bogus}");
    EXPECT_EQ(error.column(), 1u);
  }
}

TEST(KeyFileReading, KeysAndLineEndsOfAFile) {
  TempDir dir;
  writeFile(dir / "run.keys", "{idle 7}\r\nxy\nE");
  EXPECT_EQ(readKeyFile((dir / "run.keys").string()),
            (std::vector<KeyToken>{KeyToken::makeIdle(7), KeyToken::makeKey("x"),
                                   KeyToken::makeKey("y"), KeyToken::makeKey("E")}));
}

TEST(KeyFileReading, BadTokensStillNameTheirPlace) {
  TempDir dir;
  writeFile(dir / "bad.keys", "ab\r\n{Nope}");
  try {
    readKeyFile((dir / "bad.keys").string());
    FAIL();
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.line(), 2u);
    EXPECT_EQ(error.column(), 1u);
  }
}

}  // namespace
}  // namespace pendula
