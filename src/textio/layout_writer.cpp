// The writer for edit-descriptor layouts such as "(A12,3F8.3,3F9.2)": the
// layout is parsed into a tree of descriptors, which is then walked over
// the items, record by record.
#include <stdexcept>
#include <string>

#include "edit_fields.h"
#include "textio.h"

namespace textio::fmt {

namespace {

// One descriptor of a layout, or a parenthesised group of them.
struct Descriptor {
  enum class Kind { Data, Text, Skip, Slash, Group };
  Kind kind = Kind::Data;
  char code = 0;        // Data: 'A', 'I' or 'F'
  int width = -1;       // Data: w (-1 for a plain A)
  int decimals = 0;     // Data: d of Fw.d
  int count = 1;        // repeat count; columns of nX; slashes of n/
  std::string text;     // Text: quoted or Hollerith characters
  std::vector<Descriptor> items;  // Group: its contents
};

[[noreturn]] void malformed(std::string_view layout, const std::string& why) {
  throw std::invalid_argument("bad layout \"" + std::string(layout) + "\": " + why);
}

// Reads a layout text. Blanks are ignored everywhere except inside quoted
// texts and the characters of nH.
class LayoutParser {
 public:
  explicit LayoutParser(std::string_view layout) : s_(layout) {}

  std::vector<Descriptor> parse() {
    expect('(');
    std::vector<Descriptor> list = parseList();
    expect(')');
    skipBlanks();
    if (pos_ != s_.size()) malformed(s_, "text after the closing parenthesis");
    return list;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;

  void skipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  char peek() {
    skipBlanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }

  void expect(char c) {
    if (peek() != c) malformed(s_, std::string("'") + c + "' expected");
    ++pos_;
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // An unsigned number, blanks between its digits ignored; -1 when none.
  int number() {
    if (!isDigit(peek())) return -1;
    long value = 0;
    while (isDigit(peek())) {
      value = value * 10 + (s_[pos_++] - '0');
      if (value > 1000000) malformed(s_, "number too large");
    }
    return static_cast<int>(value);
  }

  std::vector<Descriptor> parseList() {
    std::vector<Descriptor> list;
    for (;;) {
      const char c = peek();
      if (c == ')') return list;
      if (c == '\0') malformed(s_, "missing ')'");
      if (c == ',') {
        ++pos_;
        continue;
      }
      list.push_back(parseDescriptor());
    }
  }

  Descriptor parseDescriptor() {
    Descriptor d;
    const int count = number();
    if (count == 0) malformed(s_, "count of 0");
    const char c = peek();
    ++pos_;
    switch (c) {
      case '(':
        d.kind = Descriptor::Kind::Group;
        d.items = parseList();
        expect(')');
        break;
      case 'A': case 'a':
        d.code = 'A';
        d.width = number();
        break;
      case 'I': case 'i':
        d.code = 'I';
        d.width = number();
        if (d.width < 0) malformed(s_, "I without a width");
        break;
      case 'F': case 'f':
        d.code = 'F';
        d.width = number();
        if (d.width < 0) malformed(s_, "F without a width");
        expect('.');
        d.decimals = number();
        if (d.decimals < 0) malformed(s_, "F without decimals");
        break;
      case 'X': case 'x':
        d.kind = Descriptor::Kind::Skip;
        break;
      case '/':
        d.kind = Descriptor::Kind::Slash;
        break;
      case 'H': case 'h':
        if (count < 0) malformed(s_, "H without a count");
        if (pos_ + static_cast<std::size_t>(count) > s_.size()) malformed(s_, "H past the end");
        d.kind = Descriptor::Kind::Text;
        d.text = std::string(s_.substr(pos_, static_cast<std::size_t>(count)));
        pos_ += static_cast<std::size_t>(count);
        return d;
      case '\'': case '"':
        if (count >= 0) malformed(s_, "count before a quoted text");
        d.kind = Descriptor::Kind::Text;
        d.text = quoted(c);
        return d;
      default:
        malformed(s_, std::string("unknown descriptor '") + c + "'");
    }
    d.count = count < 0 ? 1 : count;
    return d;
  }

  // The rest of a quoted text; a doubled quote stands for one quote.
  std::string quoted(char quote) {
    std::string text;
    for (;;) {
      if (pos_ >= s_.size()) malformed(s_, "unterminated text");
      const char c = s_[pos_++];
      if (c == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          text += quote;
          ++pos_;
          continue;
        }
        return text;
      }
      text += c;
    }
  }
};

// Walks a parsed layout over the items, building the records.
class RecordBuilder {
 public:
  // `readBack`: the numbers are to read back (see firstUnreadable) for a
  // reader that starts at column `readFrom` (from 0) of each record; else
  // they need only fit.
  RecordBuilder(std::string_view layout, const std::vector<Item>& items, bool readBack = false,
                std::size_t readFrom = 0)
      : layout_(layout), items_(items), readBack_(readBack), readFrom_(readFrom) {}

  // The position of the first number that its field does not hold in full,
  // or that would not read back when that is asked (kAllFit when every one
  // does); known once run() has returned.
  std::size_t firstMisfit() const { return misfit_; }

  std::vector<std::string> run(const std::vector<Descriptor>& top) {
    walk(top, 0);
    // Items left at the end of the layout: a new record, then again from the
    // last top-level group (or from the start when there is none).
    const std::size_t restart = lastGroup(top);
    while (!stopped_ && next_ < items_.size()) {
      const std::size_t before = next_;
      endRecord();
      walk(top, restart);
      if (next_ == before && !stopped_) malformed(layout_, "no descriptor for the items left");
    }
    endRecord();
    return std::move(records_);
  }

 private:
  std::string_view layout_;
  const std::vector<Item>& items_;
  std::size_t next_ = 0;
  bool stopped_ = false;
  std::vector<std::string> records_;
  std::string current_;
  std::size_t column_ = 0;  // where the next field starts (nX moves it)
  bool readBack_;
  std::size_t readFrom_;
  std::size_t misfit_ = kAllFit;

  // Writes the field of the number just taken, noting whether it fits and,
  // when asked, whether it reads back: a field that does not begin with a
  // blank runs into what stands before it, unless the reader starts there.
  void putNumber(const std::string& text, bool fits) {
    const bool readsBack =
        !readBack_ || text.empty() || text.front() == ' ' || column_ == readFrom_;
    if (!(fits && readsBack) && misfit_ == kAllFit) misfit_ = next_ - 1;
    put(text);
  }

  static std::size_t lastGroup(const std::vector<Descriptor>& top) {
    for (std::size_t i = top.size(); i-- > 0;) {
      if (top[i].kind == Descriptor::Kind::Group) return i;
    }
    return 0;
  }

  void put(const std::string& text) {
    if (column_ > current_.size()) current_.append(column_ - current_.size(), ' ');
    current_ += text;
    column_ = current_.size();
  }

  void endRecord() {
    records_.push_back(std::move(current_));
    current_.clear();
    column_ = 0;
  }

  void walk(const std::vector<Descriptor>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size() && !stopped_; ++i) {
      const Descriptor& d = list[i];
      switch (d.kind) {
        case Descriptor::Kind::Data:
          for (int r = 0; r < d.count && !stopped_; ++r) writeItem(d);
          break;
        case Descriptor::Kind::Text:
          put(d.text);
          break;
        case Descriptor::Kind::Skip:
          column_ += static_cast<std::size_t>(d.count);
          break;
        case Descriptor::Kind::Slash:
          for (int r = 0; r < d.count; ++r) endRecord();
          break;
        case Descriptor::Kind::Group:
          for (int r = 0; r < d.count && !stopped_; ++r) walk(d.items, 0);
          break;
      }
    }
  }

  void writeItem(const Descriptor& d) {
    if (next_ >= items_.size()) {
      stopped_ = true;
      return;
    }
    const Item& item = items_[next_++];
    switch (d.code) {
      case 'A':
        if (const auto* text = std::get_if<std::string>(&item)) {
          put(textio::detail::editA(*text, d.width));
          return;
        }
        break;
      case 'I':
        if (const auto* whole = std::get_if<std::int64_t>(&item)) {
          putNumber(textio::detail::editI(*whole, d.width),
                    textio::detail::fitsI(*whole, d.width));
          return;
        }
        break;
      case 'F':
        if (const auto* real = std::get_if<double>(&item)) {
          putNumber(textio::detail::editF(*real, d.width, d.decimals),
                    textio::detail::fitsF(*real, d.width, d.decimals));
          return;
        }
        if (const auto* whole = std::get_if<std::int64_t>(&item)) {
          const double value = static_cast<double>(*whole);
          putNumber(textio::detail::editF(value, d.width, d.decimals),
                    textio::detail::fitsF(value, d.width, d.decimals));
          return;
        }
        break;
    }
    malformed(layout_, "item " + std::to_string(next_) + " does not suit " + d.code);
  }
};

}  // namespace

std::vector<std::string> records(std::string_view layout, const std::vector<Item>& items) {
  const std::vector<Descriptor> top = LayoutParser(layout).parse();
  return RecordBuilder(layout, items).run(top);
}

namespace {

std::size_t firstFault(std::string_view layout, const std::vector<Item>& items, bool readBack,
                       std::size_t readFrom) {
  const std::vector<Descriptor> top = LayoutParser(layout).parse();
  RecordBuilder builder(layout, items, readBack, readFrom);
  builder.run(top);
  return builder.firstMisfit();
}

}  // namespace

std::size_t firstMisfit(std::string_view layout, const std::vector<Item>& items) {
  return firstFault(layout, items, false, 0);
}

std::size_t firstUnreadable(std::string_view layout, const std::vector<Item>& items,
                            std::size_t readFrom) {
  return firstFault(layout, items, true, readFrom);
}

std::string format(std::string_view layout, const std::vector<Item>& items) {
  std::string text;
  bool first = true;
  for (const std::string& record : records(layout, items)) {
    if (!first) text += '\n';
    text += record;
    first = false;
  }
  return text;
}

void write(std::ostream& os, std::string_view layout, const std::vector<Item>& items,
           std::string_view eol) {
  for (const std::string& record : records(layout, items)) os << record << eol;
}

}  // namespace textio::fmt
