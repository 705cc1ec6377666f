// A Python callable told how far a run has come, from the lab's progress hooks: called
// with the count done and the total at most every quarter second, the interpreter's lock taken only
// for the call. A callable that raises is not called again; the run goes on.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>

#include "lab/base/step_counter.h"

namespace pendula::python {

class ProgressReport : public lab::StepCounter {
 public:
  // `callback` may be None: nothing is reported. It must outlive the report.
  ProgressReport(const pybind11::object& callback, std::int64_t total)
      : callback_(callback), total_(total), enabled_(!callback.is_none()) {}

  // From one thread of the run, without the lock.
  void stepsDone(std::int64_t done) override {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (called_ && now - last_ < kInterval) return;
    called_ = true;
    last_ = now;
    pybind11::gil_scoped_acquire lock;
    try {
      callback_(done, total_);
    } catch (pybind11::error_already_set&) {
      enabled_ = false;
    }
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{250};
  const pybind11::object& callback_;
  std::int64_t total_;
  bool enabled_;
  bool called_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace pendula::python
