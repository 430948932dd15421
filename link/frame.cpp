#include "link/frame.hpp"

namespace daon {

FrameReader::Status FrameReader::next(std::string &payload) {
  const size_t available = buffer_.size() - consumed_;
  if (available < 4) return Status::NeedMore;
  const auto *p = reinterpret_cast<const unsigned char *>(buffer_.data() + consumed_);
  const auto length = static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                           (uint32_t{p[2]} << 8) | uint32_t{p[3]});
  if (length < 0 || length > maxPayload_) return Status::Bad;
  if (available - 4 < static_cast<size_t>(length)) return Status::NeedMore;
  payload.assign(buffer_, consumed_ + 4, static_cast<size_t>(length));
  consumed_ += 4 + static_cast<size_t>(length);
  // Drop what was consumed once it is worth the copy.
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > 65536 && consumed_ * 2 > buffer_.size()) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  return Status::Frame;
}

std::string makeFrame(const std::string &payload) {
  const auto n = static_cast<uint32_t>(payload.size());
  std::string out;
  out.reserve(payload.size() + 4);
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>(n >> 16));
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n));
  out += payload;
  return out;
}

} // namespace daon
