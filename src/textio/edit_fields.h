// Internal to textio: the text of one field under one edit descriptor.
#pragma once

#include <cstdint>
#include <string>

namespace textio::detail {

// Aw (width >= 0) or plain A (width < 0).
std::string editA(const std::string& text, int width);

// Iw: right-justified, w asterisks when sign and digits do not fit.
std::string editI(std::int64_t value, int width);

// Fw.d of the exact value, see fmt::records.
std::string editF(double value, int width, int decimals);

// Whether Iw and Fw.d write the value in full: not as asterisks, and (F) not
// as a word for NaN or an infinity.
bool fitsI(std::int64_t value, int width);
bool fitsF(double value, int width, int decimals);

}  // namespace textio::detail
