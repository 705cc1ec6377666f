// A run's output sent to standard output ("-"): streamed as it is made, counted and hashed
// as a file is, with nothing to rename at the end.
#pragma once

#include <string>
#include <string_view>

#include "lab/record/text_output.h"

namespace pendula::lab {

class StandardOutputText : public TextOutput {
 public:
  StandardOutputText();
  // Buffers and writes to descriptor 1; throws FileError or StopRequested.
  void write(std::string_view bytes) override;
  // Writes what is buffered.
  void finish() override;
  // "-", also when the command line said /dev/stdout: a record names it so.
  const std::string& name() const override { return name_; }

 private:
  void flush();

  std::string name_ = "-";
  std::string buffer_;
};

}  // namespace pendula::lab
