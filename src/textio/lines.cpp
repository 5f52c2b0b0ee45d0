// Line input and fixed-column fields.
#include <string>
#include <string_view>

#include "input_names.h"
#include "number_text.h"
#include "textio.h"

namespace textio {

LineReader::LineReader(std::istream& in, std::size_t width, Tabs tabs)
    : in_(in), width_(width), tabs_(tabs) {}

namespace {

// The UTF-8 encoding of the byte-order mark U+FEFF.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Takes a byte-order mark from the start of `buffer`; the bytes of a
// partial match belong to the line and are returned.
std::string takeByteOrderMark(std::streambuf& buffer) {
  std::string taken;
  for (const char mark : std::string_view(kByteOrderMark)) {
    if (buffer.sgetc() != std::char_traits<char>::to_int_type(mark)) return taken;
    taken.push_back(static_cast<char>(buffer.sbumpc()));
  }
  return {};
}

}  // namespace

bool LineReader::next(std::string& line) {
  line.clear();
  if (ended_) return false;
  const std::istream::sentry ready(in_, true);
  if (!ready) return false;
  std::streambuf& buffer = *in_.rdbuf();
  const std::size_t keep = width_ != 0 ? width_ : kFreeLineCap;
  // One character past `keep` is stored, so that a CR right after the kept
  // part is told from a longer line; the line end itself is not counted.
  std::size_t length = 0;
  auto add = [&](char c) {
    if (length <= keep) line.push_back(c);
    return ++length <= kLineScanLimit;
  };
  auto take = [&](char c) {
    if (c != '\t' || tabs_ == Tabs::Kept) return add(c);
    do {
      if (!add(' ')) return false;
    } while (length < kNameColumns);
    return true;
  };
  int c = std::char_traits<char>::eof();
  // The file buffer throws on a failed read (EIO, a folder): that is the
  // input's read error, not an end of input.
  try {
    if (count_ == 0) {
      for (const char early : takeByteOrderMark(buffer)) take(early);
    }
    c = buffer.sbumpc();
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = buffer.sbumpc()) {
      if (!take(static_cast<char>(c))) {
        ended_ = true;
        break;
      }
    }
  } catch (const std::exception& cause) {
    ended_ = true;
    in_.setstate(std::ios::badbit);
    throw detail::readError(in_, cause);
  }
  if (c == std::char_traits<char>::eof()) {
    in_.setstate(length == 0 ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
    if (length == 0) return false;
  }
  if (length > keep) {
    line.resize(keep);
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  ++count_;
  return true;
}

long LineReader::lineNumber() const { return count_; }

namespace fixed {

namespace {

// The characters of an input field that count: a comma ends the field
// early, and blanks anywhere in it are ignored.
std::string fieldDigits(std::string_view line, int col, int width) {
  std::string text = field(line, col, width);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text.resize(comma);
  std::string kept;
  for (const char c : text) {
    if (c != ' ') kept += c;
  }
  return kept;
}

}  // namespace

std::string field(std::string_view line, int col, int width) {
  if (width <= 0) return std::string();
  const std::size_t start = col > 1 ? static_cast<std::size_t>(col - 1) : 0;
  const std::size_t w = static_cast<std::size_t>(width);
  std::string text = start < line.size() ? std::string(line.substr(start, w)) : std::string();
  text.resize(w, ' ');
  return text;
}

bool readInt(std::string_view line, int col, int width, int& out) {
  const std::string text = fieldDigits(line, col, width);
  if (text.empty()) {
    out = 0;
    return true;
  }
  return detail::parseWhole(text, out) == detail::NumberResult::Ok;
}

bool readReal(std::string_view line, int col, int width, float& out) {
  return readReal(line, col, width, 0, out);
}

bool readReal(std::string_view line, int col, int width, int decimals, float& out) {
  const std::string text = fieldDigits(line, col, width);
  if (text.empty()) {
    out = 0.0f;
    return true;
  }
  return detail::parseReal(text, decimals, out) == detail::NumberResult::Ok;
}

bool startsWith(std::string_view line, std::string_view keyword) {
  return line.substr(0, keyword.size()) == keyword;
}

}  // namespace fixed

}  // namespace textio
