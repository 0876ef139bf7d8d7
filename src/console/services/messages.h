// velk's own words (help, errors, reports, notices) in the player's language, from the
// message catalogs (po/). The game's own screen texts are never looked up here.
//
// Mark a message with _("...") where it is said, or N_("...") where it is only listed and
// said later through Translated(). The catalogs' translations are UTF-8, as every message
// is inside velk; what writes a message to a terminal converts it there (LocaleFromUtf8).
// A message with values in it is a printf format whose arguments a translation may reorder
// with %1$s, %2$d...: use FormatText.
#pragma once

#include <string>

#define _(english) ::velk::Translated(english)
#define N_(english) english

namespace velk {

// Reads the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as every
// GNU program does) and finds the catalogs: beside the program in a build tree (its
// folder's locale/), else where velk was installed. Once, at start; until then, and
// where no catalog is there, every message is its English.
void StartMessages();

// The message in the player's language; the English itself when it has no translation.
const char* Translated(const char* english);

// The form for `count` of a message with a singular and a plural (Japanese has one).
const char* TranslatedPlural(const char* one, const char* many, unsigned long count);

// While one lives, every message is its English, the system's error texts included: for
// what programs read (--format=json reports) whatever the player's language.
class EnglishMessages {
 public:
  EnglishMessages();
  ~EnglishMessages();
  EnglishMessages(const EnglishMessages&) = delete;
  EnglishMessages& operator=(const EnglishMessages&) = delete;

 private:
  std::string was_;  // the messages' locale before, given back at the end
};

// A printf format filled in; positional arguments (%2$s) are taken as printf takes them.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velk
