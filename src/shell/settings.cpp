// "&Setup": the settings dialog and the file operations that some settings
// ask for afterwards.
#include "shell/settings.h"

#include <fstream>
#include <string>

#include "kit/kit.h"
#include "resources.h"
#include "context/file_units.h"
#include "shell/commands.h"
#include "context/services.h"
#include "textio.h"

namespace shell {
namespace {

namespace dlg = resources::settings;

constexpr const char* kDummyFile = "dummy.dat";
constexpr const char* kFaceFile = "haten.dat";
constexpr const char* kBlockFiles[] = {"block_a.ins", "block_b.ins", "block_c.ins"};

int ticked(Vorfax& vx, int id) { return vx.kit.WDialogGetCheckBox(id) ? 1 : 0; }

// Fills the dialog from the settings record before it is shown. The boxes
// not named here keep the unticked state of the resource.
void putCurrentSettings(Vorfax& vx) {
  const Settings& s = vx.set;
  vx.kit.WDialogPutCheckBox(dlg::CalculateField, s.IRSET(irs::CalcField) == 1);
  vx.kit.WDialogPutCheckBox(dlg::YM, s.IRSET(irs::Youngs) == 1);
  if (s.IRSET(irs::Method) == 2) vx.kit.WDialogPutRadioButton(dlg::Bfdh);
  vx.kit.WDialogPutReal(dlg::ProbeRadius, s.RSET(rss::ProbeRadius));
  vx.kit.WDialogPutReal(dlg::Schg, s.RSET(rss::Schg));
}

// Reads every field into the settings record once the dialog is closed,
// however it was closed, in the dialog's order; returns the text of the
// verbose field.
std::string takeSettings(Vorfax& vx) {
  Settings& s = vx.set;
  s.IRSET(irs::UseDummy) = ticked(vx, dlg::UseDummy);
  s.IRSET(irs::Purge) = ticked(vx, dlg::Purge);
  s.IRSET(irs::ProbeAuto) = ticked(vx, dlg::ProbeRadiusAuto);
  s.IRSET(irs::CalcField) = ticked(vx, dlg::CalculateField);
  s.IRSET(irs::UseHabsym2) = ticked(vx, dlg::UseHabsym2);
  s.IRSET(irs::Youngs) = ticked(vx, dlg::YM);
  s.RSET(rss::UseBlockS) = ticked(vx, dlg::UseBlockS) == 1 ? 1.0f : 0.0f;
  s.IRSET(irs::Method) = vx.kit.WDialogGetRadioButton(dlg::Asem);
  std::string verbose = vx.kit.WDialogGetString(dlg::Verbose);
  s.RSET(rss::ProbeRadius) = vx.kit.WDialogGetReal(dlg::ProbeRadius);
  s.RSET(rss::Schg) = vx.kit.WDialogGetReal(dlg::Schg);
  return verbose;
}

// haten.dat replaced by a copy of dummy.dat. Failures show nothing.
void copyDummyToFaceFile(Vorfax& vx) {
  vx.kit.IOsDeleteFile(kFaceFile);
  vx.kit.IOsCopyFile(kDummyFile, kFaceFile);
}

void writeDummyFile(Vorfax& vx) {
  vx.kit.IOsDeleteFile(kDummyFile);
  textio::OutputFile out = textio::files::openWrite(kDummyFile, unit::DummyFaces);
  writeDummyFaces(out);
  textio::files::closeWritten(out, kDummyFile, unit::DummyFaces);
}

}  // namespace

void writeDummyFaces(std::ostream& out) {
  out << textio::fmt::free("Dummy file (leave this line)") << '\n';
  for (const char* face : {"1 0 0    10.", "0 1 0    10.", "0 0 1    10.", "-1 0 0   10.",
                           "0 -1 0   10.", "0 0 -1   10."}) {
    textio::fmt::put(out, "\n", "(A12)", face);
  }
}

void RNSETUP(Vorfax& vx) {
  Settings& s = vx.set;
  s.IRSET(irs::UseHabsym2) = 0;
  s.IRSET(irs::Verbose) = 0;
  s.IRSET(irs::Purge) = 0;

  vx.kit.WDialogLoad(dlg::Dialog);
  vx.kit.WDialogSelect(dlg::Dialog);
  putCurrentSettings(vx);
  vx.kit.WDialogShow(kit::ShowMode::Modal);
  // However the dialog was closed, its fields count.
  const std::string verbose = takeSettings(vx);
  vx.kit.WDialogUnload();
  vx.kit.WindowErase();

  if (!verbose.empty() && verbose[0] == 'v') s.IRSET(irs::Verbose) = 1;
  // The probe-radius series and the field maps exclude each other.
  if (s.IRSET(irs::ProbeAuto) == 1) s.IRSET(irs::CalcField) = 0;
  if (s.IRSET(irs::UseDummy) == 1) {
    writeDummyFile(vx);
    copyDummyToFaceFile(vx);
  }
}

void setupCommand(Vorfax& vx) {
  RNSETUP(vx);
  Settings& s = vx.set;
  if (s.RSET(rss::UseBlockS) > 0.5f) {
    if (isPresent(vx, "block_s.ins")) {
      for (const char* block : kBlockFiles) vx.kit.IOsCopyFile("block_s.ins", block);
    } else {
      s.RSET(rss::UseBlockS) = 0.0f;
    }
  }
  if (s.IRSET(irs::UseDummy) == 1) copyDummyToFaceFile(vx);
  if (s.IRSET(irs::Purge) == 1) {
    for (const char* block : kBlockFiles) vx.kit.IOsDeleteFile(block);
    s.IRSET(irs::Purge) = 0;
  }
}

}  // namespace shell
