// The crystal shape's inputs: the face file haten.dat, the symmetry file
// HABSYM.LST and the BFDH list pli_face.lst (the input's parts, cut at NUL
// bytes; the fourth part's first byte picks ASEM or BFDH, "Use Dummy" and
// the cell). The command ends with one of its result codes or the fatal
// file error of a face file that does not read; it never crashes or hangs.
#include <filesystem>

#include "context/vorfax_state.h"
#include "fake_kit.h"
#include "fuzz_support.h"
#include "resources.h"
#include "shape/quavel.h"
#include "textio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 4);
  fuzz::lay({{"haten.dat", p[0]}, {"HABSYM.LST", p[1]}, {"pli_face.lst", p[2]}});
  // The command works in the current folder: the scratch folder for this
  // input, then back, so that the fuzzer's own relative paths stay valid.
  static const std::filesystem::path home = std::filesystem::current_path();
  struct Return {
    ~Return() { std::filesystem::current_path(home); }
  } back;
  std::filesystem::current_path(fuzz::scratch());
  const unsigned choice = p[3].empty() ? 0u : static_cast<unsigned char>(p[3][0]);

  kit::FakeKit kit(&resources::all());
  shell::Vorfax vx(kit);
  vx.job.JNAME = "job";
  vx.job.NJ = 3;
  vx.log.create(".");
  vx.set.IRSET(shell::irs::Method) = (choice & 1u) ? 2 : 1;
  vx.set.IRSET(shell::irs::UseDummy) = (choice & 2u) ? 1 : 0;
  const shell::Cell cell = (choice & 4u) ? shell::Cell{11.7207f, 6.3276f, 11.3916f, 90.0f, 94.273f, 90.0f}
                                          : shell::Cell{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  int IERR = -1;
  try {
    shape::QUAVEL(vx, cell, vx.job.NJ, IERR, vx.job.JNAME, fuzz::scratch());
    if (IERR != shape::kShapeMade && IERR != shape::kSliceEnergyOrSymmetry &&
        IERR != shape::kTooManyCorners && IERR != shape::kNoFaceFile) {
      __builtin_trap();
    }
  } catch (const textio::FileError&) {
  }
  return 0;
}
