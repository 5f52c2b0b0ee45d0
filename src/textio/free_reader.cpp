// Free-form (list-directed) reading of whole numbers and reals.
#include <sstream>
#include <string>

#include "number_text.h"
#include "textio.h"

namespace textio {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isComma(char c) { return c == ',' || c == ';'; }
bool endsValue(char c) { return isBlank(c) || isComma(c) || c == '/'; }

// Parses `text` as the type of `target` and stores it there; on failure the
// error names the fault ("bad real 'x'", "integer out of range '...'").
template <typename T, typename Parse>
ReadStatus storeAs(T* target, std::string_view text, const char* kind, Parse parse,
                   std::string& error) {
  T value{};
  switch (parse(text, value)) {
    case detail::NumberResult::Ok:
      *target = value;
      return ReadStatus::Ok;
    case detail::NumberResult::OutOfRange:
      error = std::string(kind) + " out of range '" + std::string(text) + "'";
      return ReadStatus::Bad;
    case detail::NumberResult::Bad:
      break;
  }
  error = std::string("bad ") + kind + " '" + std::string(text) + "'";
  return ReadStatus::Bad;
}

// What the text of one value does to one target.
ReadStatus store(const Target& target, std::string_view text, std::string& error) {
  if (int* const* whole = std::get_if<int*>(&target)) {
    return storeAs(*whole, text, "integer", detail::parseWhole, error);
  }
  const auto parseReal = [](std::string_view t, float& out) { return detail::parseReal(t, 0, out); };
  return storeAs(std::get<float*>(target), text, "real", parseReal, error);
}

// The repeat count r of "r*v" or "r*": digits only, at least 1.
bool readRepeat(std::string_view text, long& repeat) {
  if (text.empty()) return false;
  repeat = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    if (repeat < 1000000000L) repeat = repeat * 10 + (c - '0');
  }
  return repeat > 0;
}

}  // namespace

FreeReader::FreeReader(LineReader& lines) : lines_(lines) {}

ReadStatus FreeReader::read(std::initializer_list<Target> targets) {
  return read(std::vector<Target>(targets));
}

ReadStatus FreeReader::read(const std::vector<Target>& targets) {
  error_.clear();
  std::string line;
  if (targets.empty()) {
    // A read of nothing still takes one line.
    if (lines_.next(line)) return ReadStatus::Ok;
    error_ = "end of input";
    return ReadStatus::End;
  }

  std::size_t index = 0;
  // What came last: a comma right after the start or after another comma
  // stands for a null value.
  enum class Last { Start, Comma, Value } last = Last::Start;
  while (lines_.next(line)) {
    std::size_t pos = 0;
    while (pos < line.size()) {
      const char c = line[pos];
      if (isBlank(c)) {
        ++pos;
        continue;
      }
      if (c == '/') return ReadStatus::Ok;
      if (isComma(c)) {
        ++pos;
        if (last != Last::Value && ++index == targets.size()) return ReadStatus::Ok;
        last = Last::Comma;
        continue;
      }

      std::size_t end = pos;
      while (end < line.size() && !endsValue(line[end])) ++end;
      std::string_view token(line.data() + pos, end - pos);
      pos = end;
      last = Last::Value;

      long repeat = 1;
      const std::size_t star = token.find('*');
      if (star != std::string_view::npos) {
        if (!readRepeat(token.substr(0, star), repeat)) {
          error_ = "bad repeat count '" + std::string(token) + "'";
          return ReadStatus::Bad;
        }
        token = token.substr(star + 1);  // empty: r null values
      }
      for (long r = 0; r < repeat; ++r) {
        if (!token.empty()) {
          const ReadStatus status = store(targets[index], token, error_);
          if (status != ReadStatus::Ok) return status;
        }
        if (++index == targets.size()) return ReadStatus::Ok;
      }
    }
  }
  error_ = "end of input";
  return ReadStatus::End;
}

ReadStatus readFree(std::string_view text, std::initializer_list<Target> targets) {
  std::istringstream in{std::string(text)};
  LineReader lines(in);
  return FreeReader(lines).read(targets);
}

}  // namespace textio
