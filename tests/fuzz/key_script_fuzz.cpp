// Arbitrary key scripts and key files: parsed into tokens or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int asFile = 0; asFile < 2; ++asFile) {
    try {
      const auto tokens = asFile ? pendula::parseKeyFile(text) : pendula::parseKeyScript(text);
      // Every token reads back as what the language allows, and a copy compares equal.
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        const pendula::KeyToken token = tokens[i];
        if (token.kind == pendula::KeyToken::Kind::Key &&
            (token.key.empty() || token.key.size() > 2)) {
          std::abort();
        }
        if (token.kind == pendula::KeyToken::Kind::Idle &&
            (token.count < 0 || token.count > pendula::kMaxIdlePolls)) {
          std::abort();
        }
      }
      if (!(pendula::KeyScript(tokens.tokens()) == tokens)) std::abort();
    } catch (const pendula::KeyScriptError& error) {
      if (error.token().empty() && error.reason().empty()) std::abort();
    }
  }
  return 0;
}
