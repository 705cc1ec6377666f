// Processes of the front-end tests (the program, Xvfb, tmux, xdotool): started with
// their own directory and environment, waited for with a time limit, and killed when
// the test ends, so that a failure never hangs the suite.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pendula::testing {

// The full path of `name` found in PATH, or nothing.
inline std::optional<std::filesystem::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Calls `condition` every 50 ms until it holds or `timeout` has passed.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

class SpawnedProcess {
 public:
  struct Options {
    std::filesystem::path directory = ".";
    // NAME=VALUE entries that replace or add to the test's own environment; "NAME="
    // with nothing after the sign removes NAME.
    std::vector<std::string> environment;
    std::filesystem::path input = "/dev/null";
    std::filesystem::path output = "/dev/null";
    std::filesystem::path errors = "/dev/null";
  };

  SpawnedProcess(std::vector<std::string> arguments, const Options& options) {
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, options.errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    // Its own process group, so that killing it reaches what it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    const std::vector<char*> argv = pointers(arguments);
    const std::vector<char*> envp = pointers(environment);
    if (posix_spawnp(&pid_, arguments[0].c_str(), &actions, &attributes, argv.data(),
                     envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~SpawnedProcess() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() {
    poll();
    return started() && !ended_;
  }

  // Waits up to `timeout` for the end. The exit status, or -1 when a signal ended it
  // (see `signalled`); nothing while it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    if (!started()) return -1;
    eventually([&] { return poll(); }, timeout);
    if (!ended_) return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  int signalled() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

  void signal(int number) {
    if (running()) kill(pid_, number);
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }

  static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      bool replaced = false;
      for (const std::string& change : changes) replaced |= nameOf(change) == nameOf(text);
      if (!replaced) result.push_back(text);
    }
    for (const std::string& change : changes) {
      if (change.back() != '=') result.push_back(change);
    }
    return result;
  }

  // True once the process has ended.
  bool poll() {
    if (pid_ <= 0 || ended_) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

struct CommandResult {
  int status = -1;  // -1 when it did not end in time or was killed by a signal
  std::string output;
};

// Runs a short helper command to its end, at most `timeout`; its status and output.
inline CommandResult runCommand(std::vector<std::string> arguments,
                                const std::vector<std::string>& environment = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  char outputPath[] = "/tmp/pendula-command-XXXXXX";
  const int fd = mkstemp(outputPath);
  if (fd < 0) return {};
  close(fd);
  CommandResult result;
  {
    SpawnedProcess::Options options;
    options.environment = environment;
    options.output = outputPath;
    SpawnedProcess process(std::move(arguments), options);
    result.status = process.wait(timeout).value_or(-1);
  }
  std::ifstream in(outputPath, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  result.output = contents.str();
  std::filesystem::remove(outputPath);
  return result;
}

// The files under `directory` that process `pid` holds open.
inline std::vector<std::filesystem::path> openFilesUnder(pid_t pid,
                                                         const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(directory, error);
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(root.string() + "/", 0) == 0) files.push_back(target);
  }
  return files;
}

}  // namespace pendula::testing
