// Frames of the phone link: a 4-byte big-endian signed length, then that many payload bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace daon {

class FrameReader {
public:
  // A larger (or negative) length is refused: the connection is closed untouched.
  static constexpr int64_t kMaxPayload = 64LL * 1024 * 1024;

  enum class Status { NeedMore, Frame, Bad };

  // A lower bound for frames from a peer that has not yet shown who it is.
  void setMaxPayload(int64_t bytes) { maxPayload_ = bytes < kMaxPayload ? bytes : kMaxPayload; }

  void append(const char *data, size_t size) { buffer_.append(data, size); }
  // Takes the next complete frame's payload out of the buffer.
  Status next(std::string &payload);
  // Bytes of an unfinished frame are waiting.
  bool midFrame() const { return buffer_.size() > consumed_; }
  // Bytes held that no frame has taken yet.
  size_t pending() const { return buffer_.size() - consumed_; }

private:
  std::string buffer_;
  size_t consumed_ = 0;
  int64_t maxPayload_ = kMaxPayload;
};

std::string makeFrame(const std::string &payload);

} // namespace daon
