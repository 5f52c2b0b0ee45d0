// kest's whole run on a PLIRON.INP that is the input, in a folder that holds
// an earlier pli_face.lst: the file is read, refused as not handled, or
// refused as unreadable; a readable one is ranked and its list written, or
// refused (a cell without volume, a plane beyond the list). kest ends with
// 0 or 1, never crashes or hangs, and:
// - a refusal (status 1) says why and leaves the earlier list as it was;
// - a group it does not handle (status 0) leaves the earlier list too;
// - a list it writes is whole: each form line and each line marked "same
//   spacing" begins with the three indices of a plane within the limits
//   that vorfax reads the list with, and an empty line ends it.
#include <fstream>
#include <iterator>
#include <sstream>

#include "crystal/metric/bfdh_list.h"
#include "fuzz_support.h"
#include "pliron/kest/kest_input.h"
#include "textio.h"

namespace {

constexpr const char* kEarlierList = "   1   0   0\n\n";

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether `list` is a whole face list as kest writes it.
bool wholeList(const std::string& list) {
  namespace bfdh_list = crystal::bfdh_list;
  if (list.empty() || list.back() != '\n') return false;
  std::istringstream in(list);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;  // nothing after the empty line
    if (line.empty()) {
      ended = true;
      continue;
    }
    int h = 0, k = 0, l = 0;
    if (textio::readFree(line, {&h, &k, &l}) != textio::ReadStatus::Ok ||
        !bfdh_list::holds(h, k, l))
      return false;
    const bool marked = line.ends_with(bfdh_list::kSameSpacingMark);
    if (line.size() != (marked ? 14 + std::string_view(bfdh_list::kSameSpacingMark).size() : 12))
      return false;
  }
  return ended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  fuzz::lay({{"PLIRON.INP", input}, {crystal::bfdh_list::kFileName, kEarlierList}});

  // What the file reads as, to know the outcome to expect.
  std::istringstream in(input);
  kest::MorphologyInput read;
  std::string why;
  const kest::ReadResult expected = kest::readMorphologyInput(in, read, why);

  std::ostringstream err;
  const int status = kest::runKest(fuzz::scratch(), err);
  const std::string list = contents(fuzz::scratch() / crystal::bfdh_list::kFileName);
  switch (status) {
    case 0:
      if (expected == kest::ReadResult::Unreadable) __builtin_trap();
      if (expected == kest::ReadResult::NotHandled ? list != kEarlierList : !wholeList(list))
        __builtin_trap();
      break;
    case 1:
      if (expected == kest::ReadResult::NotHandled || err.str().empty() || list != kEarlierList)
        __builtin_trap();
      break;
    default:
      __builtin_trap();
  }
  return 0;
}
