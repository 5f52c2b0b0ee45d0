#include "shape/viewer_files.h"

#include <utility>
#include <vector>

#include "context/services.h"
#include "kit/kit.h"
#include "textio.h"

namespace shape {

namespace {

constexpr const char* kEol = "\n";

// The atom-record tail: occupancy 11.0 and displacement .05.
constexpr const char* kAtomTail = " 11.0 .05";

std::string fileName(std::string_view stem, std::string_view ext) {
  return std::string(stem) + std::string(ext);
}

// The file of a kind of record and what its number fields hold.
struct Fields {
  const char* extension;
  const char* field;
};
constexpr Fields kAtomFields{".AGL", "F10.4, -9999.9999 to 99999.9999"};
constexpr Fields kEdgeFields{".BGL", "I4, up to 9999"};
constexpr Fields kTriangleFields{".TGL", "I5, up to 99999"};

// Free-form items without the leading blank.
template <typename... Ts> std::string text(const Ts&... vs) {
  return textio::fmt::free(vs...).substr(1);
}

// Writes one record when every value fits its field; else writes nothing
// and throws ViewerFieldMisfit with the record as `describe` tells it from
// the position of the first value that does not fit.
template <typename Describe, typename... Ts>
void putRecord(std::ostream& os, const Fields& fields, std::string_view layout,
               const Describe& describe, const Ts&... vs) {
  const std::vector<textio::Item> items{textio::fmt::item(vs)...};
  const std::size_t misfit = textio::fmt::firstMisfit(layout, items);
  if (misfit != textio::fmt::kAllFit) {
    throw ViewerFieldMisfit(fields.extension, describe(misfit), fields.field);
  }
  textio::fmt::write(os, layout, items, kEol);
}

// "<what>: <axis> = <value>" for the coordinate of `xyz` at `axis` (0 to 2).
std::string coordinateText(std::string_view what, const crystal::Vec3& xyz, std::size_t axis) {
  return text(std::string(what) + ":", std::string(1, "xyz"[axis]), "=", xyz[axis]);
}

}  // namespace

ViewerFieldMisfit::ViewerFieldMisfit(std::string_view extension_, std::string_view record_,
                                     std::string_view field_)
    : std::runtime_error(std::string(extension_) + ": " + std::string(record_) +
                         " does not fit its field (" + std::string(field_) + ")"),
      extension(extension_),
      record(record_),
      field(field_) {}

void writeHeading(std::ostream& agl) {
  textio::fmt::put(agl, kEol, "(A13)", "TITL     XTAL");
  textio::fmt::put(agl, kEol, "(A8)", "REM XTAL");
  textio::fmt::put(agl, kEol, "(A32)", "CELL .71069 1. 1. 1. 90. 90. 90.");
  textio::fmt::put(agl, kEol, "(A4)", "FVAR");
}

void writeVertexRecord(std::ostream& agl, int cornerNumber, const crystal::Vec3& xyz) {
  const std::string name = textio::fmt::line("(A1,I3)", "Q", cornerNumber);
  putRecord(agl, kAtomFields, "(2A4,3F10.4,A9)",
            [&](std::size_t at) {
              return coordinateText(text("corner", cornerNumber), xyz, at - 2);
            },
            name, " 1  ", xyz[0], xyz[1], xyz[2], kAtomTail);
}

void writeCentreRecord(std::ostream& agl, const crystal::Vec3& centre) {
  putRecord(agl, kAtomFields, "(A8,3F10.4,A9)",
            [&](std::size_t at) { return coordinateText("face centre", centre, at - 1); },
            "q1   1  ", centre[0], centre[1], centre[2], kAtomTail);
}

void writeNormalPointRecord(std::ostream& agl, const crystal::Vec3& point) {
  putRecord(agl, kAtomFields, "(A8,3F10.4,A9)",
            [&](std::size_t at) { return coordinateText("normal point", point, at - 1); },
            "q1X  1  ", point[0], point[1], point[2], kAtomTail);
}

void writeEndRecord(std::ostream& agl) { textio::fmt::put(agl, kEol, "(A6)", "HKLF 4"); }

void writeEdgeRecord(std::ostream& bgl, int first, int second) {
  putRecord(bgl, kEdgeFields, "(2I4)",
            [&](std::size_t) { return text("edge", first, second); }, first, second);
}

void writeTriangleRecord(std::ostream& tgl, int first, int second, int centre) {
  putRecord(tgl, kTriangleFields, "(3I5)",
            [&](std::size_t) { return text("triangle", first, second, centre); }, first, second,
            centre);
}

void writeLabelRecord(std::ostream& ngl, std::string_view label) {
  textio::fmt::put(ngl, kEol, "(A6)", label);
}

void ViewerFiles::open(std::string_view jobStem) {
  stem = std::string(jobStem);
  for (ViewerText* file : {&AGL, &BGL, &TGL, &NGL}) file->start();
  writeHeading(AGL.out());
}

void ViewerFiles::close(kit::fileset::FileSet& outputs) {
  const struct {
    ViewerText* file;
    const char* extension;
    int unit;
  } files[] = {{&AGL, ".AGL", unit::AtomFile},
               {&BGL, ".BGL", unit::EdgeFile},
               {&TGL, ".TGL", unit::TriangleFile},
               {&NGL, ".NGL", unit::LabelFile}};
  for (const auto& f : files)
    if (f.file->isOpen()) outputs.add(fileName(stem, f.extension), f.file->take(), f.unit);
}

void ViewerFiles::discard() noexcept {
  for (ViewerText* file : {&AGL, &BGL, &TGL, &NGL}) file->drop();
}

void copyViewerFiles(shell::Vorfax& vx, std::string_view stem, kit::fileset::FileSet& outputs) {
  std::vector<std::string> failed;
  // Each copy's extension, and that of the viewer file as this command
  // writes it.
  const std::pair<const char*, const char*> extensions[] = {
      {".agl", ".AGL"}, {".bgl", ".BGL"}, {".ngl", ".NGL"}, {".tgl", ".TGL"}};
  for (const auto& [ext, written] : extensions) {
    const std::string from = fileName(stem, ext);
    if (outputs.holds(fileName(stem, written))) {
      outputs.add(fileName(stem, std::string("_qev") + ext), outputs.text(fileName(stem, written)));
      continue;
    }
    vx.kit.clearError();
    if (vx.kit.IOsCopyFile(from, fileName(stem, std::string("_qev") + ext))) continue;
    // A file that no command has written yet has no copy to make.
    if (!textio::files::exists(from)) continue;
    failed.push_back(vx.kit.lastError());
  }
  if (failed.empty()) return;
  // A copy that failed keeps the earlier copy: the two sets now differ.
  std::string text = "Copies of the viewer files not made (the earlier copies stay):";
  for (const std::string& why : failed) {
    vx.log.free("Copy not made:", why);
    text += "\r" + why;
  }
  shell::messageBox(vx, text);
}

}  // namespace shape
