// Fresh memory made present by a thread of its own while a run fills it: the kernel's
// zeroing and mapping of every page is done beside the stepping instead of in its way.
// Only pages are touched, never their contents, so what the run writes is all they hold.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <thread>
#include <vector>

namespace pendula::python {

class PagePrefaulter {
 public:
  // `ranges` are mapped regions, each starting on a page, all filled at the same pace from
  // their starts: they are made present in step, a slice of each in turn.
  explicit PagePrefaulter(std::vector<std::span<std::byte>> ranges)
      : ranges_(std::move(ranges)), thread_([this] { run(); }) {}
  PagePrefaulter(const PagePrefaulter&) = delete;
  PagePrefaulter& operator=(const PagePrefaulter&) = delete;
  ~PagePrefaulter() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }

 private:
  static constexpr std::size_t kSlice = std::size_t{2} << 20;  // of the largest range

  void run() {
    std::size_t largest = 0;
    for (const auto& range : ranges_) largest = std::max(largest, range.size());
    const std::size_t slices = (largest + kSlice - 1) / kSlice;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t s = 0; s < slices; ++s) {
      for (const auto& range : ranges_) {
        if (stop_.load(std::memory_order_relaxed)) return;
        const std::size_t from = range.size() * s / slices / page * page;
        const std::size_t to = range.size() * (s + 1) / slices;
        // A kernel without MADV_POPULATE_WRITE refuses it: the run's own writes fault the
        // pages in, as without this thread.
        if (to > from && madvise(range.data() + from, to - from, MADV_POPULATE_WRITE) != 0) {
          return;
        }
      }
    }
  }

  std::vector<std::span<std::byte>> ranges_;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace pendula::python
