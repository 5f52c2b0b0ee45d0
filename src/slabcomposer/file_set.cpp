#include "file_set.h"

#include "end_signals.h"
#include "textio.h"

namespace slabcomposer {

void FileSet::add(std::string_view name, std::string text) {
  auto file = std::make_unique<textio::PendingFile>(name, 0, dir_);
  file->out().write(text.data(), static_cast<std::streamsize>(text.size()));
  file->finishWriting();
  entries_.push_back({std::string(name), std::move(text), std::move(file)});
}

const std::string& FileSet::text(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.text;
  throw textio::FileError("not written in this run", std::string(name), 0);
}

void FileSet::commit() {
  // A signal that comes now takes effect once every file is in place.
  kit::endsignals::SignalsHeld held;
  for (Entry& e : entries_) e.file->commit();
}

}  // namespace slabcomposer
