// Helpers shared by the tests.
#include "test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "scenarios/spawned_process.h"
#include "services/runtime/errors.h"

// Gives tests scratch directories, small file tools and runs of the real binary as a child
// process. The run functions build an argument vector, spawn the child with its streams
// redirected, wait for it and return its exit status and output text; a failed spawn leaves the
// result at its default status of -1. The child inherits this process's environment through the
// variable declared here. The two directory classes do their work in the constructor and undo it
// in the destructor, so cleanup also happens when a test throws.
extern char** environ;

namespace pendula::testing {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // create_directory returns false when the name already exists, which leads to another random
    // name; other failures throw at once.
    auto candidate = base / ("pendula-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the directory, and without them its entries could not
  // be listed or deleted. The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

float floatOf(const std::string& text) {
  float value = 0;
  // On failure from_chars leaves the value untouched, hence the 0. It skips no leading blanks and
  // stops at the first character that does not fit: "2.5x" gives 2.5, " 2.5" gives 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  // A file that cannot be opened yields an empty string, not an error.
  contents << in.rdbuf();
  return contents.str();
}

std::string withoutCommentLines(const std::string& csv) {
  std::size_t start = 0;
  // Only leading comment lines go. With "#a\n#b\nx\n" start moves 0, 3, 6 and "x\n" remains; a '#'
  // line after the header row stays.
  while (start < csv.size() && csv[start] == '#') {
    const std::size_t end = csv.find('\n', start);
    if (end == std::string::npos) return "";
    start = end + 1;
  }
  return csv.substr(start);
}

std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

void changeByte(const std::filesystem::path& path, int line, std::size_t column) {
  std::string text = readFile(path);
  std::size_t at = 0;
  for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
  text[at + column] = text[at + column] == '9' ? '8' : '9';
  writeFile(path, text);
}

RunResult runPendula(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments) {
  const auto outPath = directory / ".stdout";
  const auto errPath = directory / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in order. Changing directory last lets a relative output path resolve against
  // the parent's current directory, as it does when the parent reads the file back.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> all{PENDULA_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of `all`, which must not change or go away before the
  // spawn.
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, PENDULA_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal keeps the default -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.stdoutText = readFile(outPath);
  result.stderrText = readFile(errPath);
  // Removing the captures keeps them out of a later listing of the directory.
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

RunResult runPendulaPiped(const std::filesystem::path& directory,
                          const std::vector<std::string>& arguments) {
  const auto errPath = directory / ".stderr";
  int pipeEnds[2];
  RunResult result;
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 does not carry close-on-exec, so the child keeps descriptor 1 while both
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> all{PENDULA_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PENDULA_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return result;
  }
  char buffer[1 << 16];
  for (;;) {
    // The pipe is drained before waiting, since a child blocked on a full pipe would never exit.
    // End of file arrives only because the parent has already closed its own write end.
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.stdoutText.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.stderrText = readFile(errPath);
  std::filesystem::remove(errPath);
  return result;
}

RunResult runCapturing(const std::vector<std::string>& command, std::chrono::seconds timeout) {
  TempDir directory;
  SpawnedProcess::Options options;
  options.directory = directory.path();
  options.output = directory / ".stdout";
  options.errors = directory / ".stderr";
  RunResult result;
  {
    SpawnedProcess process(command, options);
    result.status = process.wait(timeout).value_or(-1);
  }
  result.stdoutText = readFile(directory / ".stdout");
  result.stderrText = readFile(directory / ".stderr");
  return result;
}

RunResult runHeadless(const std::filesystem::path& directory, const std::string& keys,
                      const std::vector<std::string>& extraArguments) {
  // The relative dump name lands in `directory` because the child changes to it before starting.
  std::vector<std::string> arguments{"--display=headless", "--keys", keys, "--dump-text",
                                     "dump.txt"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  return runPendula(directory, arguments);
}

// Other exception types pass through to the caller.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.code;
  }
  return 0;
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  // The current directory belongs to the whole process, so every thread sees the change.
  std::filesystem::current_path(directory);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

const FontSet& testFonts() {
  // Loaded on the first call; later calls return the same object.
  static const FontSet fonts = loadConsoleFonts();
  return fonts;
}

std::string dumpRow(const std::string& dump, int row) {
  std::istringstream lines(dump);
  std::string line;
  for (int current = 1; std::getline(lines, line); ++current) {
    if (current == row) return line;
  }
  return "";
}

}  // namespace pendula::testing
