/*
 * Draws the progress on standard error over itself with a carriage return, padding over longer
 * text, and erases it on Clear; width_ is the shared state between the two.
 */
#include "progress_line.h"

#include "texts.h"

namespace fenlodar::batch {

ProgressLine::ProgressLine(Output& err, bool on, std::size_t total)
    : err_(err), on_(on), total_(total) {}

void ProgressLine::Show(std::size_t done) {
  if (!on_) return;
  const std::string text =
      texts::kBatchProgress + std::to_string(done) + '/' + std::to_string(total_);
  // Padded over a longer line before it, though counts only grow.
  std::string line = '\r' + text;
  // For example, a 12-byte line shown before and 10 bytes now add two spaces.
  if (width_ > text.size()) line.append(width_ - text.size(), ' ');
  width_ = text.size();
  err_.Write(line);
  err_.Flush();
}

void ProgressLine::Clear() {
  if (!on_ || width_ == 0) return;
  err_.Write('\r' + std::string(width_, ' ') + '\r');
  err_.Flush();
  width_ = 0;
}

}  // namespace fenlodar::batch
