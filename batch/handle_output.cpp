/*
 * Gathers written bytes and sends them to the handle through the given write call. On a console
 * this happens at once; otherwise it happens once 16384 bytes have gathered, or on Flush.
 */
#include "handle_output.h"

namespace fenlodar::batch {

HandleOutput::HandleOutput(HANDLE handle, WriteCall write)
    : handle_(handle), write_(write), console_(GetFileType(handle) == FILE_TYPE_CHAR) {}

void HandleOutput::Write(const std::string& bytes) {
  pending_ += bytes;
  if (console_ || pending_.size() >= 16384) Flush();
}

void HandleOutput::Flush() {
  std::size_t done = 0;
  while (done < pending_.size() && handle_ != INVALID_HANDLE_VALUE &&
         handle_ != nullptr) {
    DWORD written = 0;
    if (!write_(handle_, pending_.data() + done,
                static_cast<DWORD>(pending_.size() - done), &written, nullptr) ||
        written == 0)
      break;
    done += written;
  }
  pending_.clear();
}

}  // namespace fenlodar::batch
