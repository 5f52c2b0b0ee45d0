// Field texts under the A, I and F edit descriptors, and free-form lines.
#include "edit_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "textio.h"

namespace textio::detail {

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

std::string rightJustified(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// NaN and the infinities: the word that fits, else asterisks.
std::string editNonFinite(double value, int width) {
  if (std::isnan(value)) return width >= 3 ? rightJustified("NaN", width) : stars(width);
  if (value > 0) {
    if (width >= 8) return rightJustified("Infinity", width);
    if (width >= 3) return rightJustified("Inf", width);
    return stars(width);
  }
  if (width >= 9) return rightJustified("-Infinity", width);
  if (width >= 4) return rightJustified("-Inf", width);
  return stars(width);
}

// The exact decimal expansion of |value| (finite), with at least `minDecimals`
// decimals: "int.frac". A double m * 2^e has no more than 53 - e decimals, so
// printing that many loses nothing and rounds nothing.
std::string exactDecimal(double magnitude, int minDecimals) {
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  const int exactDecimals = magnitude == 0.0 ? 0 : std::max(0, 53 - exponent);
  const int precision = std::max(exactDecimals, minDecimals);
  std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::fixed, precision);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::string editA(const std::string& text, int width) {
  if (width < 0) return text;
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return text.substr(0, w);
  return std::string(w - text.size(), ' ') + text;
}

std::string editI(std::int64_t value, int width) {
  return rightJustified(std::to_string(value), width);
}

namespace {

// The Fw.d text of a finite value before it is fitted to its field: exactly
// `decimals` decimals, halves of the exact value away from zero, no leading
// 0 (the field adds it when it has a column for it) unless there are no
// decimals, and the sign of a negative that rounds to zero.
std::string fixedBody(double value, int decimals) {
  // Digits of the exact value, cut after the first dropped decimal; that
  // digit alone decides the rounding (halves go away from zero).
  const std::string exact = exactDecimal(std::fabs(value), decimals + 1);
  const std::size_t point = exact.find('.');
  const std::size_t intLength = point == std::string::npos ? exact.size() : point;
  std::string digits = exact.substr(0, intLength);
  if (decimals > 0) digits += exact.substr(intLength + 1, static_cast<std::size_t>(decimals));
  const char firstDropped = exact[intLength + 1 + static_cast<std::size_t>(decimals)];
  if (firstDropped >= '5') incrementDigits(digits);

  const std::size_t fracLength = static_cast<std::size_t>(decimals);
  std::string whole = digits.substr(0, digits.size() - fracLength);
  const std::string fraction = digits.substr(digits.size() - fracLength);
  const bool zeroWhole = whole.find_first_not_of('0') == std::string::npos;

  // With no decimals the leading 0 is the only digit and stays; otherwise
  // it is written only when the field has a spare column.
  std::string body = (zeroWhole ? (decimals == 0 ? "0" : "") : whole) + "." + fraction;
  if (std::signbit(value)) body.insert(body.begin(), '-');
  return body;
}

}  // namespace

std::string editF(double value, int width, int decimals) {
  if (!std::isfinite(value)) return editNonFinite(value, width);
  std::string body = fixedBody(value, decimals);
  if (static_cast<int>(body.size()) > width) return stars(width);
  // A body that starts with its point has no whole digits: the leading 0
  // goes in when there is a column for it.
  const std::size_t first = std::signbit(value) ? 1 : 0;
  if (body[first] == '.' && static_cast<int>(body.size()) < width) {
    body.insert(first, 1, '0');
  }
  return rightJustified(body, width);
}

bool fitsI(std::int64_t value, int width) {
  return static_cast<int>(std::to_string(value).size()) <= width;
}

bool fitsF(double value, int width, int decimals) {
  return std::isfinite(value) && static_cast<int>(fixedBody(value, decimals).size()) <= width;
}

}  // namespace textio::detail

namespace textio::fmt {

namespace {

// A real in plain decimal notation: the shortest text that reads back to
// the same float.
std::string freeReal(double value) {
  const float f = static_cast<float>(value);
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string freeItem(const Item& item) {
  if (const auto* whole = std::get_if<std::int64_t>(&item)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&item)) return freeReal(*real);
  return std::get<std::string>(item);
}

}  // namespace

std::string freeLine(const std::vector<Item>& items) {
  std::string line;
  for (const Item& item : items) {
    line += ' ';
    line += freeItem(item);
  }
  return line.empty() ? std::string(" ") : line;
}

std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

bool holdsText(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > ' ' && u != 0x7f;
  });
}

}  // namespace textio::fmt
