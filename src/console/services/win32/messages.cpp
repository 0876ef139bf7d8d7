// velk's messages on Windows: MinGW has no gettext, so the compiled catalogs (.mo files,
// po/ compiled by the build into locale/LANG/LC_MESSAGES/velk.mo beside velk.exe) are read
// here. The language is the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set,
// as GNU programs take it, else the user's own in Windows' settings; "ja_JP.UTF-8" tries
// ja_JP and then ja. Without a catalog every message is its English.
#include "console/services/messages.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/services/win32/wide_text.h"

namespace velk {
namespace {

struct Catalog {
  std::string bytes;  // the whole .mo file; the translations point into it
  std::unordered_map<std::string, const char*> translations;  // by the singular English
  bool onePluralForm = false;
};
Catalog catalog;
int englishHeld = 0;  // how many EnglishMessages live

uint32_t Word(const std::string& bytes, size_t at, bool swapped) {
  if (at + 4 > bytes.size()) return 0;
  uint32_t word;
  std::memcpy(&word, bytes.data() + at, 4);
  return swapped ? __builtin_bswap32(word) : word;
}

// Reads a .mo file: its magic number, then the tables of originals and translations, each
// entry a length and an offset. False when the file is no catalog.
bool ReadCatalog(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  if (!file) return false;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const uint32_t magic = Word(bytes, 0, false);
  if (magic != 0x950412deu && magic != 0xde120495u) return false;
  const bool swapped = magic == 0xde120495u;
  const uint32_t count = Word(bytes, 8, swapped);
  const uint32_t originals = Word(bytes, 12, swapped);
  const uint32_t translations = Word(bytes, 16, swapped);
  catalog.bytes = std::move(bytes);
  const std::string& held = catalog.bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t fromLength = Word(held, originals + 8 * i, swapped);
    const uint32_t fromAt = Word(held, originals + 8 * i + 4, swapped);
    const uint32_t toLength = Word(held, translations + 8 * i, swapped);
    const uint32_t toAt = Word(held, translations + 8 * i + 4, swapped);
    if (static_cast<uint64_t>(fromAt) + fromLength >= held.size() ||
        static_cast<uint64_t>(toAt) + toLength >= held.size()) {
      continue;  // a NUL ends each string within the file
    }
    const std::string english(held.data() + fromAt);  // a plural's singular, before its NUL
    const char* translated = held.data() + toAt;
    if (english.empty()) {
      catalog.onePluralForm = std::strstr(translated, "nplurals=1") != nullptr;
      continue;
    }
    catalog.translations.emplace(english, translated);
  }
  return true;
}

// The language asked for, as the environment or Windows names it ("ja_JP.UTF-8", "ja-JP").
std::string AskedLanguage() {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      std::string language = value;
      return language.substr(0, language.find(':'));  // LANGUAGE's first choice
    }
  }
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) return win32::Utf8(name);
  return "";
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

}  // namespace

void StartMessages() {
  std::string language = AskedLanguage();
  language = language.substr(0, language.find_first_of(".@"));
  for (char& c : language) {
    if (c == '-') c = '_';
  }
  if (language.empty() || language == "C" || language == "POSIX") return;
  const std::wstring folder = ProgramFolder() + L"\\locale\\";
  std::vector<std::string> tries = {language};
  if (language.find('_') != std::string::npos) tries.push_back(language.substr(0, language.find('_')));
  for (const std::string& tried : tries) {
    if (ReadCatalog(folder + win32::Wide(tried) + L"\\LC_MESSAGES\\velk.mo")) return;
  }
}

const char* Translated(const char* english) {
  if (englishHeld > 0) return english;
  const auto found = catalog.translations.find(english);
  return found == catalog.translations.end() || *found->second == '\0' ? english : found->second;
}

const char* TranslatedPlural(const char* one, const char* many, unsigned long count) {
  if (englishHeld > 0) return count == 1 ? one : many;
  const auto found = catalog.translations.find(one);
  if (found == catalog.translations.end()) return count == 1 ? one : many;
  // The forms follow one another, each ended by its NUL: one form for Japanese, else the
  // singular and the plural.
  const char* form = found->second;
  if (!catalog.onePluralForm && count != 1) form += std::strlen(form) + 1;
  return *form == '\0' ? (count == 1 ? one : many) : form;
}

// The system's error texts come from FormatText in the system's language and are not
// the catalog's: only velk's own words turn English here.
EnglishMessages::EnglishMessages() { ++englishHeld; }

EnglishMessages::~EnglishMessages() { --englishHeld; }

}  // namespace velk
