// The headless front-end: walks the key script one poll at a time.
#include "platform/headless/headless_frontend.h"

#include <cstring>
#include <iostream>

#include "platform/shared/screen_image.h"
#include "services/files/standard_output.h"
#include "services/screen/screen.h"

namespace pendula {

HeadlessFrontend::HeadlessFrontend(KeyScript tokens, long long maxPolls,
                                   std::filesystem::path snapDirectory)
    : tokens_(std::move(tokens)), maxPolls_(maxPolls), snapDirectory_(std::move(snapDirectory)) {}

std::string HeadlessFrontend::poll(const Screen& screen) {
  if (polls_ >= maxPolls_) throw PollBudgetExhausted{maxPolls_};
  ++polls_;
  while (next_ < tokens_.size()) {
    const KeyToken token = tokens_[next_];
    switch (token.kind) {
      case KeyToken::Kind::Key:
        ++next_;
        return token.key;
      case KeyToken::Kind::Snap:
        snap(screen, token.name);
        ++next_;
        break;
      case KeyToken::Kind::Idle:
        if (idleLeft_ < 0) idleLeft_ = token.count;
        if (idleLeft_ > 0) {
          --idleLeft_;
          return "";
        }
        idleLeft_ = -1;
        ++next_;
        break;
    }
  }
  return "";
}

void HeadlessFrontend::idle(const Screen&) {}

void HeadlessFrontend::sleepFor(std::chrono::microseconds) {}

void HeadlessFrontend::shutdown(const Screen&) {}

void HeadlessFrontend::snap(const Screen& screen, const std::string& name) const {
  const auto report = [&](const std::string& path, const std::string& error) {
    std::cerr << "Pendula: {snap " << name << "}: cannot write " << path << ": " << error << "\n";
  };
  const std::string textPath = (snapDirectory_ / (name + ".txt")).string();
  const std::string pngPath = (snapDirectory_ / (name + ".png")).string();
  std::string error;
  if (!writeTextDump(screen, textPath, &error)) report(textPath, error);
  if (!writePng(screen, pngPath, &error)) report(pngPath, error);
}

bool writeTextDump(const Screen& screen, const std::string& path, std::string* error) {
  if (!namesStandardOutput(path)) return writeDumpFile(path, screen.textDump(), error);
  const int failure = writeStandardOutput(screen.textDump());
  if (failure != 0 && error != nullptr) *error = std::strerror(failure);
  return failure == 0;
}

}  // namespace pendula
