// The process's standard output as an output file: "-" for every output that streams.
#pragma once

#include <string>
#include <string_view>

namespace pendula {

// Whether `name` stands for standard output: "-", or /dev/stdout, written to descriptor 1
// itself (the kernel's link behind /dev/stdout names no file when it is a pipe).
bool namesStandardOutput(const std::string& name);

// Writes all of `bytes` to descriptor 1; returns 0 or the errno of the failure. A
// descriptor that would block is waited on with poll; EINTR is retried unless
// `interrupted` (when given) says the program is asked to end, then EINTR is returned.
int writeStandardOutput(std::string_view bytes, bool (*interrupted)() = nullptr);

}  // namespace pendula
