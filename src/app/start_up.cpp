#include "app/start_up.h"

#include "console/machine/finish.h"
#include "app/interpreter.h"
#include "app/run_files.h"
#include "app/stop_hint.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/machine/fatal_error_stop.h"
#include "console/machine/files.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"
#include "data/character_file.h"

namespace velk {

std::string FileOfWord(const std::string& word, const std::string& extension) {
  const std::string withExtension = word + "." + extension;
  std::string found;
  if (LookUpExisting(withExtension, found) != 0 && HasExtension(word, extension) &&
      LookUpExisting(word, found) == 0) {
    return word;
  }
  return withExtension;
}

namespace {

// The prompt always appends the extension: a name typed with it ("SAMPLE.VLK") names a file
// that is not there. When the name as typed is there, a line after the error's says so.
void HintAtTypedExtension(const std::string& answer, const std::string& extension) {
  std::string found;
  if (LookUpExisting(answer + "." + extension, found) != 53 || LookUpExisting(answer, found) != 0) {
    return;
  }
  const std::string typed = EscapeControls(Utf8FromCp932(answer));
  const char* ext = extension.c_str();
  if (!HasExtension(answer, extension)) {
    HintAtStop(FormatText(_("velk: hint: the prompt adds .%1$s to the name typed: %2$s.%1$s is "
                            "not there, but %2$s is"),
                          ext, typed.c_str()));
    return;
  }
  const std::string base =
      EscapeControls(Utf8FromCp932(answer.substr(0, answer.size() - extension.size() - 1)));
  HintAtStop(FormatText(_("velk: hint: the prompt adds .%1$s to the name typed: %2$s.%1$s is "
                          "not there, but %2$s is (type %3$s)"),
                        ext, typed.c_str(), base.c_str()));
}

// The file name of a word (as FileOfWord finds it) or of an answer (the extension always
// appended). The message (UTF-8) is made Shift_JIS only when it is shown: a run started
// with its files named converts nothing here.
std::string ChooseFile(const std::string& word, const char* message, const std::string& extension,
                       const std::string& prompt, bool title) {
  if (!word.empty()) return FileOfWord(word, extension);
  ClearScreen(0);
  if (title) {
    PrintText(SJIS("[ VELK.EXE Ver1.5 on the kambo Ver1.5 (ﾗﾝﾀｲﾑ)]"), true);
    PrintText("", true);
  }
  PrintText(Cp932FromUtf8(message), true);
  ListFiles(extension);
  std::string answer = PromptedEntry(prompt, false);
  if (answer.empty()) FinishSequence();
  HintAtTypedExtension(answer, extension);
  return answer + "." + extension;
}

}  // namespace

std::array<std::string, kWordSlots> ParseArgs(const std::string& tail) {
  std::array<std::string, kWordSlots> words;
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return words;
  std::string prepared = tail.substr(start);
  size_t stop = prepared.find_first_of(std::string("\r\0", 2));
  if (stop != std::string::npos) prepared.resize(stop);
  // Upper case goes by characters: a lead byte and the byte after it stay as they are.
  for (size_t i = 0; i < prepared.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(prepared[i]);
    if (IsLeadByte(byte) && i + 1 < prepared.size()) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      prepared[i] = static_cast<char>(byte - 32);
    }
  }
  size_t index = 0;  // slot 1 is index 0; words after the tenth are dropped
  bool inWord = false;
  for (char byte : prepared) {
    if (byte != ' ') {
      if (index < words.size()) words[index].push_back(byte);
      inWord = true;
    } else if (inWord) {
      ++index;
      inWord = false;
    }
  }
  return words;
}

void ListFiles(const std::string& extension) {
  for (const std::string& name : FilesWithExtension(extension)) {
    // A control byte in a name would act on the screen (a form feed clears it, a bell
    // rings): it is shown as "?".
    std::string shown = Cp932OfHostName(name);
    for (char& byte : shown) {
      if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
    }
    PrintText(shown, true);
  }
}

void StartUp(const std::string& tail) {
  game.words = ParseArgs(tail);
  game.experienceMultiplier = 10;
  std::string characterFile =
      ChooseFile(game.words[0], "[クエストをする者のファイルを選んでください]", "KMB",
                 "[KAMBO FILE ?]", true);
  ClearScreen(0);
  game.characterFileName = LoadCharacter(characterFile);
  TakeCharacterFile(game.characterFileName);
  CapturePortrait(game.characterPortrait);
  ClearScreen(0);
  CloseAllFiles();
  game.scenarioFileName = ChooseFile(game.words[1], "[シナリオのファイルを選んでください]",
                                     "VLK", "[VELK FILE ?]", false);
  NameTheRun(game.characterFileName, game.scenarioFileName);
  TakeQuestFile(OpenForReading(game.scenarioFileName, kScenarioFile));
  RunScenario();
}

}  // namespace velk
