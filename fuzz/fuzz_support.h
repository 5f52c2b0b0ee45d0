// Shared pieces of the fuzz targets: the input as text, cut into parts, and
// a scratch folder for readers that take a file by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at each NUL byte into `count` parts (missing parts empty),
// so that one byte string can feed several files or streams.
inline std::vector<std::string> parts(std::string_view input, std::size_t count) {
  std::vector<std::string> out(count);
  std::size_t k = 0;
  for (char c : input) {
    if (c == '\0' && k + 1 < count) {
      ++k;
    } else {
      out[k] += c;
    }
  }
  return out;
}

// The lines of `text` (a last line without its line end counts).
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// libFuzzer's own mutation of a byte string, for custom mutators.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// A mutation of an input of `count` NUL-separated parts that keeps the
// parts apart: one part is mutated by libFuzzer's own mutator (part
// `favoured` every other time, else any part), NUL bytes it makes are
// dropped, and the parts are joined again. For targets whose short parts
// (console lines, a launcher argument) would otherwise get few of the
// mutations that the long file parts draw.
inline std::size_t mutateOnePart(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                 unsigned int seed, std::size_t count, std::size_t favoured) {
  std::vector<std::string> p =
      parts(std::string_view(reinterpret_cast<const char*>(data), size), count);
  const std::size_t k = (seed & 1u) ? favoured : (seed >> 1) % count;
  std::size_t others = count - 1;  // the NUL bytes between the parts
  for (std::size_t i = 0; i < count; ++i) {
    if (i != k) others += p[i].size();
  }
  if (others >= maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  const std::size_t room = maxSize - others;
  std::string part = std::move(p[k]);
  const std::size_t length = std::min(part.size(), room);
  part.resize(room);
  part.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(part.data()), length, room));
  std::erase(part, '\0');
  p[k] = std::move(part);
  std::string joined = p[0];
  for (std::size_t i = 1; i < count; ++i) {
    joined += '\0';
    joined += p[i];
  }
  std::memcpy(data, joined.data(), joined.size());  // at most others + room = maxSize
  return joined.size();
}

// Whether a fatal file error names the file it is about, in its record and
// in its text.
template <typename Error>
bool namesFile(const Error& e, std::string_view name) {
  return e.file() == name && std::string_view(e.what()).find(name) != std::string_view::npos;
}

// One scratch folder per fuzzing process, removed when the process ends.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vorfax-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    std::filesystem::path p(made);
    static struct Remover {
      std::filesystem::path p;
      ~Remover() {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
      }
    } remover{p};
    return p;
  }();
  return dir;
}

// Empties the scratch folder and writes `files` (name, contents) into it;
// a name may hold folders ("qev/qev01.xyz"), which are made.
inline void lay(const std::vector<std::pair<std::string, std::string>>& files) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
  for (const auto& [name, contents] : files) {
    const std::filesystem::path file = scratch() / name;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << contents;
  }
}

// For code that works in the current folder: makes `folder` current and
// returns to the folder the fuzzer started in when it goes out of scope, so
// that the fuzzer's own relative paths stay valid.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) {
    (void)home();  // taken before the first change
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(home()); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  static const std::filesystem::path& home() {
    static const std::filesystem::path folder = std::filesystem::current_path();
    return folder;
  }
};

}  // namespace fuzz
