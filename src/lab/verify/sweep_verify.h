// `pendula verify RECORD` for a sweep's record: the recorded texts read again against
// their recorded bits, the sweep run again in a private directory, and its files compared
// with those the record names.
#pragma once

#include <string>

namespace pendula::lab {

// `recordText` is the contents of `recordFile`, a sweep's record. Prints one line per
// input that reads differently now and one per file on stdout ("NAME: identical",
// "NAME: missing", where it differs, or identical to the run but not to the SHA-256 in
// the record; see compareWithRun); returns 0 when everything agrees, 1 otherwise, 2 for a
// record that cannot be used and 128 + the signal after SIGINT or SIGTERM; `quiet` hides
// the run's progress line. Nothing is left on disk: the run writes into a directory of
// its own under TMPDIR (or /tmp) that goes with it (see PrivateDirectory). Under mpirun
// the ranks share the run; rank 0 alone prints, and every rank returns its status.
int runSweepVerify(const std::string& recordFile, const std::string& recordText, bool quiet);

}  // namespace pendula::lab
