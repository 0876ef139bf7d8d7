// Runs whole games headless in a scratch folder and reads their traces back, for the tests
// of start-up, the scenario commands and battles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"

namespace velk::testing {

// A scratch folder that is the current directory while it lives.
class ScratchDir : public ScratchDirectory {
 public:
  ScratchDir();
  ~ScratchDir();
  bool Exists(const std::string& name) const;
  std::vector<std::string> Names() const;  // the entries, sorted

 private:
  std::string previous_;
};

struct Frame {
  std::string kind;  // key, line, end
  int status = -1;   // end frames only
  int row = 0;
  int column = 0;
  int colour = 0;
  long beeps = 0;
  std::string page0;
  std::string page1;
  std::vector<std::string> rows;  // 25 rows, UTF-8, without the leading "|"

  // The non-empty rows joined with "\n", for compact comparisons.
  std::string Text() const;
};

struct GameRun {
  int status = -1;
  std::string trace;
  std::vector<Frame> frames;
  const Frame& End() const { return frames.back(); }
};

// Runs velk with these arguments (options and words), headless with a trace, in the
// current directory.
GameRun RunGame(const std::vector<std::string>& arguments);

// The fields of a character file, written as 28 CR LF lines.
struct CharacterSpec {
  std::string header = "[KAMBO Ver1.5 DATE]";
  std::string name = "ABC";
  std::string hitPoints = " 100 ";
  std::string extra1 = " 1 ";
  std::string extra2 = " 2 ";
  std::string first = "PUNCH";
  std::string second = "KICK";
  std::string attack = " 20 ";
  std::string defence = " 15 ";
  std::string extra3 = " 3 ";
  std::string experience = " 40 ";
  std::string level = " 3 ";
  std::vector<std::string> portrait = std::vector<std::string>(16, "1234567012345670");
};
std::string CharacterBytes(const CharacterSpec& spec);

// The parsed trace file.
std::vector<Frame> ParseTrace(const std::string& trace);

}  // namespace velk::testing
