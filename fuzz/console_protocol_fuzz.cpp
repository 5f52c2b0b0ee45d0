// The console kit's protocol lines: menu events, a modal dialog with its
// fields and buttons, and the file dialog, all read from one byte string.
#include <sstream>

#include "console_kit.h"
#include "fuzz_support.h"
#include "resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(fuzz::text(data, size));
  std::ostringstream out;
  kit::ConsoleKit k(resources::all(), in, out, {"vorfax"}, false);
  const kit::ResourceSet& res = resources::all();
  k.WindowOpen("vorfax", res.menus.front().id);
  for (int round = 0; round < 8; ++round) {
    const kit::Event e = k.WEventWait();
    if (e.type == kit::EventType::CloseRequest) break;
    // Each round shows another of the dialogs, modally.
    const kit::Dialog& dialog = res.dialogs[static_cast<std::size_t>(round) % res.dialogs.size()];
    if (k.WDialogLoad(dialog.id)) {
      k.WDialogShow(kit::ShowMode::Modal);
      (void)k.WDialogInfo(kit::DialogInfo::ExitButton);
      k.WDialogUnload();
    }
    std::string path;
    (void)k.WSelectFile("*.*", 0, path, "Find");
  }
  return 0;
}
