// The progress of a network run on a console: "已检查 N/M" on standard
// error, written over itself, and blanked out before each result line so
// that the lines stay clean. Off, it writes nothing at all: a file or a
// pipe never gets any of it.
#pragma once

#include <cstddef>
#include <string>

#include "batch_run.h"

namespace fenlodar::batch {

class ProgressLine {
 public:
  ProgressLine(Output& err, bool on, std::size_t total);
  void Show(std::size_t done);
  void Clear();

 private:
  Output& err_;
  bool on_;
  std::size_t total_;
  std::size_t width_ = 0;  // of the line shown now; GBK bytes are columns
};

}  // namespace fenlodar::batch
