/*
 * Turns the text of one number into an int or a float. parseWhole checks the sign and digits
 * itself. parseReal rewrites the text in the plain form [-]digits[.digits]e[-]digits and hands
 * that to std::from_chars, so Fortran exponent letters, a bare signed exponent and implied
 * decimals all become one standard form before the single rounding.
 */
#include "number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace textio::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isExponentLetter(char c) {
  switch (c) {
    case 'E': case 'e': case 'D': case 'd': case 'Q': case 'q':
      return true;
    default:
      return false;
  }
}

// Reads the digits of an exponent, saturating far outside the range of any
// float so that a long run of digits cannot overflow.
bool readExponentDigits(std::string_view text, std::size_t& pos, long& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && isDigit(text[pos])) {
    // Digits past a value of 100000000 are still consumed but no longer added, so the exponent
    // stays below 10^9 and subtracting implied decimals later cannot overflow a long.
    if (value < 100000000) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

}  // namespace

NumberResult parseWhole(std::string_view text, int& out) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return NumberResult::Bad;
  long long value = 0;
  bool tooLarge = false;
  for (; pos < text.size(); ++pos) {
    if (!isDigit(text[pos])) return NumberResult::Bad;
    if (!tooLarge) {
      value = value * 10 + (text[pos] - '0');
      // The limit is 2147483648, not 2147483647, so that "-2147483648" still reads. The loop keeps
      // scanning after saturation, so a later non-digit gives Bad rather than OutOfRange.
      if (value > 2147483648LL) tooLarge = true;
    }
  }
  if (negative) value = -value;
  if (tooLarge || value > 2147483647LL || value < -2147483648LL) return NumberResult::OutOfRange;
  out = static_cast<int>(value);
  return NumberResult::Ok;
}

NumberResult parseReal(std::string_view text, int impliedDecimals, float& out) {
  std::size_t pos = 0;
  std::string normal;  // the number rewritten as [-]digits[.digits]e[-]digits
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') normal += '-';
    ++pos;
  }
  bool point = false;
  std::string whole, fraction;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (isDigit(c)) {
      (point ? fraction : whole) += c;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Text such as "+" or "." has no digit and is Bad; ".5" becomes "0.5".
  if (whole.empty() && fraction.empty()) return NumberResult::Bad;
  normal += whole.empty() ? "0" : whole;
  if (!fraction.empty()) normal += '.' + fraction;

  long exponent = 0;
  if (pos < text.size()) {
    const char c = text[pos];
    bool exponentNegative = false;
    if (isExponentLetter(c)) {
      ++pos;
      if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        exponentNegative = text[pos] == '-';
        ++pos;
      }
    } else if (c == '+' || c == '-') {
      exponentNegative = c == '-';
      ++pos;
    } else {
      // Anything after the mantissa that starts no exponent, such as "1x", is Bad.
      return NumberResult::Bad;
    }
    if (!readExponentDigits(text, pos, exponent)) return NumberResult::Bad;
    if (pos != text.size()) return NumberResult::Bad;
    if (exponentNegative) exponent = -exponent;
  }
  // A written point, even in "5.", turns implied decimals off; "25" with impliedDecimals 4 becomes
  // "25e-4", which is 0.0025.
  if (!point) exponent -= impliedDecimals;
  normal += 'e';
  normal += std::to_string(exponent);

  float value = 0.0f;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone both on overflow and on underflow;
    // strtof tells them apart and rounds a tiny value to 0 or a subnormal.
    errno = 0;
    value = std::strtof(normal.c_str(), nullptr);
    // Only overflow is refused; an underflow keeps strtof's rounded value.
    if (std::isinf(value)) return NumberResult::OutOfRange;
  } else if (ec != std::errc() || end != normal.data() + normal.size()) {
    return NumberResult::Bad;
  }
  out = value;
  return NumberResult::Ok;
}

}  // namespace textio::detail
