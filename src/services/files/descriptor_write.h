// Writing all of some bytes to a descriptor that may be a pipe, a FIFO or a terminal in
// non-blocking mode: the one loop of every writer of the program.
#pragma once

#include <string_view>

namespace pendula {

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure. A descriptor that
// would block is waited on with poll; EINTR is retried unless `interrupted` (when given)
// says the program is asked to end, then EINTR is returned. A write that makes no
// progress is EIO.
int writeAllTo(int fd, std::string_view bytes, bool (*interrupted)() = nullptr);

}  // namespace pendula
