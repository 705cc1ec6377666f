#include "services/files/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace pendula {

namespace {

constexpr int kPollSliceMs = 100;  // how often a blocked write looks at `interrupted`

}  // namespace

int writeAllTo(int fd, std::string_view bytes, bool (*interrupted)()) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        if (interrupted != nullptr && interrupted()) return EINTR;
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, kPollSliceMs);
        if (interrupted != nullptr && interrupted()) return EINTR;
        if (ready < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    if (written == 0) return EIO;  // no progress: never loop on it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace pendula
