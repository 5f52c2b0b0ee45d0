// What a terminal is given of a text: control characters as '?', UTF-8
// sequences judged whole.
#include <string>
#include <string_view>

#include "textio.h"

namespace textio::fmt {

namespace {

// The range of the byte that may follow `held`, the bytes of a UTF-8
// sequence begun: the second byte's range depends on the lead (no overlong
// forms, no surrogates, nothing beyond U+10FFFF), later bytes are any
// continuation byte.
struct ByteRange {
  unsigned char low, high;
};

ByteRange nextByteRange(const std::string& held) {
  if (held.size() > 1) return {0x80, 0xBF};
  switch (static_cast<unsigned char>(held.front())) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {0x80, 0xBF};
  }
}

// Bytes that may lead a UTF-8 sequence, and how many bytes follow each.
bool isLeadByte(unsigned char u) { return u >= 0xC2 && u <= 0xF4; }
std::size_t followingBytes(unsigned char lead) { return lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3; }

// A C1 control in UTF-8: U+0080..U+009F.
bool isC1Sequence(const std::string& sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace

void ShownBytes::putAlone(unsigned char u, std::string& out) const {
  const bool kept = u == '\t' || (u == '\n' && keepLineEnds_);
  const bool control = u < ' ' || u == 0x7f || (u >= 0x80 && u <= 0x9f);
  out += control && !kept ? '?' : static_cast<char>(u);
}

void ShownBytes::put(char c, std::string& out) {
  const auto u = static_cast<unsigned char>(c);
  if (!held_.empty()) {
    const ByteRange next = nextByteRange(held_);
    if (u >= next.low && u <= next.high) {
      held_ += c;
      if (--missing_ == 0) {
        if (isC1Sequence(held_)) out += '?';
        else out += held_;
        held_.clear();
      }
      return;
    }
    // The sequence breaks off: its bytes are no UTF-8.
    finish(out);
  }
  if (isLeadByte(u)) {
    held_ = c;
    missing_ = followingBytes(u);
    return;
  }
  putAlone(u, out);
}

void ShownBytes::finish(std::string& out) {
  for (char h : held_) putAlone(static_cast<unsigned char>(h), out);
  held_.clear();
  missing_ = 0;
}

std::string printable(std::string_view text) {
  ShownBytes bytes(false);
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) bytes.put(c, shown);
  bytes.finish(shown);
  return shown;
}

}  // namespace textio::fmt
