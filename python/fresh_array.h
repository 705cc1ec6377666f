// A growable array of numbers in memory mapped for it alone, for the long columns of a
// collection that numpy arrays then view. The kernel gives fresh pages already zeroed:
// nothing is filled twice, and growing moves the mapping's pages instead of copying its
// numbers.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace pendula::python {

template <typename Number>
class FreshArray {
  static_assert(std::is_trivially_copyable_v<Number>);

 public:
  FreshArray() = default;
  FreshArray(const FreshArray&) = delete;
  FreshArray& operator=(const FreshArray&) = delete;
  FreshArray(FreshArray&& other) noexcept { swap(other); }
  FreshArray& operator=(FreshArray&& other) noexcept {
    FreshArray gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~FreshArray() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }

  // Room for `count` numbers in all, mapped now; throws std::bad_alloc when none is left.
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    if (count > (static_cast<std::size_t>(-1) / 2) / sizeof(Number)) throw std::bad_alloc();
    const std::size_t bytes = roundedToPages(count * sizeof(Number));
    void* place = data_ == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
    if (place == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<Number*>(place);
    bytes_ = bytes;
    capacity_ = bytes / sizeof(Number);
  }

  void push_back(Number value) {
    if (size_ == capacity_) reserve(capacity_ < 4096 ? 4096 : 2 * capacity_);
    data_[size_++] = value;
  }

  const Number* data() const { return data_; }
  // The whole mapping, the room beyond size() included.
  std::span<std::byte> mapped() const {
    return {reinterpret_cast<std::byte*>(data_), data_ == nullptr ? 0 : bytes_};
  }
  std::size_t size() const { return size_; }

 private:
  static std::size_t roundedToPages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
  }
  void swap(FreshArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
  }

  Number* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace pendula::python
