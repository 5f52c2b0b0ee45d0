// Internal to textio: turning the text of one number into a value, shared by
// the free-form reader and the fixed-column fields.
#pragma once

#include <string_view>

namespace textio::detail {

enum class NumberResult { Ok, Bad, OutOfRange };

// An optional sign followed by one or more digits, within 32 bits.
NumberResult parseWhole(std::string_view text, int& out);

// An optional sign, digits with at most one decimal point (at least one
// digit), then optionally an exponent: E, D or Q in either case followed by
// an optional sign and digits, or a sign and digits alone ("1.5+2" is 150).
// When the text has no decimal point, `impliedDecimals` of its digits are
// taken as decimals (Fw.d input: "25" with d = 4 is 0.0025). The value is the
// text's exact value rounded once to the nearest float; a value too large
// for a float is OutOfRange.
NumberResult parseReal(std::string_view text, int impliedDecimals, float& out);

}  // namespace textio::detail
