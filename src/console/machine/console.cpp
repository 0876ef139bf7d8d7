#include "console/machine/console.h"

#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/machine/files.h"

namespace velk {

Console console{GraphicsPlane::InZeroStorage{}};

namespace {
// Whether the graphics pages are still as the program started them (colour 0, never written
// to): until the first set-up, as nothing draws before it. Clearing them then would only
// bring their memory in.
bool pagesAsStarted = true;
}  // namespace

void SetUpConsole(Display& display, const RunSettings& settings) {
  ResetFiles();
  console.text = TextScreen{};
  if (!pagesAsStarted) {
    for (auto& page : console.graphics.pages) page.fill(0);
  }
  pagesAsStarted = false;
  console.graphics.hidden = false;
  console.keys.clear();
  console.beeps = 0;
  console.frames = 0;
  console.settings = settings;
  console.display = &display;
  console.watch = nullptr;
  ShowScreen();
}

void NameTheRun(const std::string& characterFile, const std::string& scenarioFile) {
  if (console.display != nullptr) {
    // The maker names its character alone.
    const std::string scenario = scenarioFile.empty() ? "" : " / " + Utf8FromCp932(scenarioFile);
    console.display->SetTitle("velk - " + Utf8FromCp932(characterFile) + scenario +
                              (console.settings.practice
                                   ? std::string(" ") + _("(practice: nothing is saved)")
                                   : std::string()));
  }
}

void ShowScreen() {
  if (console.display != nullptr) console.display->Show(console);
}

void Pause(PauseKind kind) { console.display->Pause(kind); }

}  // namespace velk
