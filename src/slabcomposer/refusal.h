// An input that slabcomposer refuses to work on: the run ends with the
// message and a non-zero exit status, before any further file is written.
#pragma once

#include <stdexcept>
#include <string>

namespace slabcomposer {

class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace slabcomposer
