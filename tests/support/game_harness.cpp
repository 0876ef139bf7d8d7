/*
 * Runs whole games inside the test process and turns the trace each one leaves into frames that
 * tests can compare. A scratch folder becomes the current directory for as long as its object
 * lives, and the game run writes its trace there under a relative name, reads it back, deletes it
 * and parses it. The character text built here is what a test writes into that folder before a
 * run.
 */
#include "support/game_harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/run.h"
#include "console/services/encoding.h"
#include "console/services/host_files.h"
#include "host/headless/headless_display.h"

namespace velk::testing {

ScratchDir::ScratchDir() {
  char here[4096];
  previous_ = getcwd(here, sizeof here);
  EXPECT_EQ(chdir(path().c_str()), 0);
}

// This body runs before the base destructor, so the process has left the folder by the time it is
// removed.
ScratchDir::~ScratchDir() { EXPECT_EQ(chdir(previous_.c_str()), 0); }

bool ScratchDir::Exists(const std::string& name) const { return NameExists(*this / name); }

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path().c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Frame::Text() const {
  std::string out;
  for (const std::string& text : rows) {
    if (text.empty()) continue;
    if (!out.empty()) out += "\n";
    out += text;
  }
  return out;
}

// Each frame takes 31 lines: the header, cursor, colour, beeps, two page lines and 25 rows. The
// reads must keep this order, as nothing checks the labels.
std::vector<Frame> ParseTrace(const std::string& trace) {
  std::vector<Frame> frames;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    Frame frame;
    std::istringstream header(line);
    std::string word;
    long number;
    header >> word >> number >> frame.kind;
    // Other kinds of frame keep the status -1.
    if (frame.kind == "end") header >> frame.status;
    std::getline(in, line);
    std::istringstream(line) >> word >> frame.row >> frame.column;
    std::getline(in, line);
    std::istringstream(line) >> word >> frame.colour;
    std::getline(in, line);
    std::istringstream(line) >> word >> frame.beeps;
    std::getline(in, line);
    frame.page0 = line.substr(6);
    std::getline(in, line);
    frame.page1 = line.substr(6);
    for (int index = 0; index < 25; ++index) {
      std::getline(in, line);
      // Only the leading bar goes, so a blank row becomes an empty string and Text() skips it.
      frame.rows.push_back(line.substr(1));
    }
    frames.push_back(frame);
  }
  return frames;
}

GameRun RunGame(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--display=headless", "--trace=trace.txt"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::string error;
  auto line = ParseCommandLine(all, error);
  GameRun run;
  if (!line) {
    ADD_FAILURE() << "bad command line: " << error;
    // This run has status -1 and no frames, so End() must not be called on it.
    return run;
  }
  auto display = MakeHeadlessDisplay(line->keys.value_or(""));
  run.status = velk::RunGame(*display, line->settings, line->tail);
  std::ifstream file("trace.txt", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  run.trace = content.str();
  // Removed so that Names() lists only what the game and the test left.
  unlink("trace.txt");
  run.frames = ParseTrace(run.trace);
  return run;
}

// Twelve fields and the 16 default portrait lines make 28; a portrait of another length changes
// that count.
std::string CharacterBytes(const CharacterSpec& spec) {
  std::vector<std::string> lines = {spec.header,  spec.name,    spec.hitPoints, spec.extra1,
                                    spec.extra2,  spec.first,   spec.second,    spec.attack,
                                    spec.defence, spec.extra3,  spec.experience, spec.level};
  lines.insert(lines.end(), spec.portrait.begin(), spec.portrait.end());
  return CrLf(lines);
}

}  // namespace velk::testing
