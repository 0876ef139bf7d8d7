#include "entry/maker_entry.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "app/run.h"
#include "app/start_up.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/machine/fatal_error_stop.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// The file name the save would refuse (no name before .KMB, a byte a DOS name cannot hold,
// or longer than its folder takes), refused before the screens rather than after them.
std::optional<std::string> RefusedFileName(const std::string& fileName, const std::string& base) {
  if (base.empty()) return _("no character name before .KMB");
  try {
    CheckFileName(fileName);
  } catch (const FatalError& error) {
    return Utf8FromCp932(fileName + ": " + FatalErrorMessage(error.number));
  }
  const std::string hostPath = HostPath(fileName);
  const size_t slash = hostPath.rfind('/');
  const size_t length = hostPath.size() - (slash == std::string::npos ? 0 : slash + 1);
  const size_t longest = LongestNameIn(hostPath);
  if (length > longest) {
    return FormatText(_("%s: the character's file name is %zu bytes long, and a file name "
                        "there holds at most %zu (%zu before .KMB)"),
                      Utf8FromCp932(fileName).c_str(), length, longest, longest - 4);
  }
  return std::nullopt;
}

std::optional<tools::MakerRequest> Refused(const std::string& error) {
  std::fprintf(stderr, "velk: %s\n", LocaleFromUtf8(EscapeControls(error)).c_str());
  return std::nullopt;
}

}  // namespace

std::optional<tools::MakerRequest> MakerRequestOf(const CommandLine& line) {
  tools::MakerRequest request;
  // The base name as the runner takes a word (upper case, .KMB added); a folder before it
  // is the host's, kept as given.
  const std::string word = Cp932FromUtf8(line.files.front());
  const size_t slash = word.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
  const std::string base = ParseArgs(word.substr(folder.size()))[0];
  request.fileName = folder + base + ".KMB";
  if (std::optional<std::string> refused = RefusedFileName(request.fileName, base)) {
    return Refused(*refused);
  }
  request.force = line.make.force;
  std::string error;
  // `what` names the text in the messages: --name, the first or the second technique.
  auto text = [&](const std::string& utf8, const char* what,
                  size_t limit) -> std::optional<std::string> {
    std::string why;
    std::optional<std::string> cp932 = tools::StrictCp932(utf8, why);
    if (!cp932) {
      error = FormatText(_("bad %s: %s"), Translated(what), why.c_str());
      return std::nullopt;
    }
    if (std::optional<std::string> refused = tools::RefusedText(*cp932, limit)) {
      error = FormatText(_("bad %s '%s': %s"), Translated(what), utf8.c_str(), refused->c_str());
      return std::nullopt;
    }
    return cp932;
  };
  if (line.make.name) {
    request.name = text(*line.make.name, N_("--name"), tools::kNameLimit);
    if (!request.name) return Refused(error);
  }
  if (line.make.techniques) {
    // The command line parts the two at the first comma: another one is a third technique,
    // which the file has no line for.
    const auto& [first, second] = *line.make.techniques;
    if (second.find(',') != std::string::npos) {
      return Refused(FormatText(_("bad --techniques '%s,%s': a character has two techniques "
                                  "(FIRST,SECOND)"),
                                first.c_str(), second.c_str()));
    }
    request.firstTechnique =
        text(line.make.techniques->first, N_("first technique"), tools::kTechniqueLimit);
    if (!request.firstTechnique) return Refused(error);
    request.secondTechnique =
        text(line.make.techniques->second, N_("second technique"), tools::kTechniqueLimit);
    if (!request.secondTechnique) return Refused(error);
  }
  if (line.make.portrait) {
    request.portrait = tools::PortraitFromPng(*line.make.portrait, error);
    if (!request.portrait) return Refused(error);
  }
  // On the screen the player is asked before an existing file is written over.
  if (request.Complete() && !request.force && tools::FileExists(HostPath(request.fileName))) {
    return Refused(FormatText(_("%s is there already (--force writes over it)"),
                              Utf8FromCp932(request.fileName).c_str()));
  }
  return request;
}

int RunMakerRequest(Display& display, const CommandLine& line, const tools::MakerRequest& request) {
  // The form for scripts asks nothing, and an error of its save waits for no key.
  return RunMaker(
      display, line.settings, line.make.seed, !request.Complete(),
      [&](const std::function<float()>& random) { tools::MakeCharacter(request, random); });
}

}  // namespace velk
