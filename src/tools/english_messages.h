// A report that programs read (--format=json) is written in English whatever the player's
// language: while an EnglishMessages lives, every message, the system's error texts
// included, is its English.
#pragma once

#include <string>

namespace velk::tools {

class EnglishMessages {
 public:
  EnglishMessages();
  ~EnglishMessages();
  EnglishMessages(const EnglishMessages&) = delete;
  EnglishMessages& operator=(const EnglishMessages&) = delete;

 private:
  std::string was_;  // the messages' locale before, given back at the end
};

}  // namespace velk::tools
