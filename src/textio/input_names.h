// Inside the file layer: the read error of a named input.
#pragma once

#include <exception>
#include <istream>

#include "textio.h"

namespace textio::detail {

// The FileError for a read of `in` that failed with `cause` (the stream
// buffer's exception), naming the input as files::nameInput named it.
FileError readError(std::istream& in, const std::exception& cause);

}  // namespace textio::detail
