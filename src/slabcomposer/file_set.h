// The files of one slabcomposer run, replaced together. Each file is written
// whole to its temporary as soon as its text is complete, so that a write
// error names it at that point; the earlier files stay until commit()
// renames every temporary over its file in one last step, with the ending
// signals held back. The folder thus holds either the earlier blocks and
// layers or the new ones, never a mix. Temporaries not committed are
// removed with the set, and by the ending signals.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pending_file.h"

namespace slabcomposer {

class FileSet {
 public:
  explicit FileSet(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Writes `text` as the file `name` of the folder to its temporary (each
  // name is added once a run). Throws textio::FileError when the
  // temporary cannot be created or written.
  void add(std::string_view name, std::string text);

  // The text added as `name`, read back as the file would be.
  const std::string& text(std::string_view name) const;

  // Renames every temporary over its file, in the order added.
  void commit();

 private:
  struct Entry {
    std::string name;
    std::string text;
    std::unique_ptr<textio::PendingFile> file;
  };
  std::filesystem::path dir_;
  std::vector<Entry> entries_;
};

}  // namespace slabcomposer
