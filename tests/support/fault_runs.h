// Whole runs of the velk program under faults of the machine: a scratch folder that the
// run's user may write, a tiny file system mounted there when the machine allows it, runs
// as an unprivileged user, and the checks of a character file and of the run's end.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {

// A folder /tmp/velk-faults-XXXXXX, open to every user, holding the game folder "game"
// where the run takes place. The trace and the run's output stay outside the game folder.
class FaultFolder {
 public:
  FaultFolder() {
    char pattern[] = "/tmp/velk-faults-XXXXXX";
    root_ = mkdtemp(pattern);
    chmod(root_.c_str(), 0777);
    game_ = root_ + "/game";
    mkdir(game_.c_str(), 0777);
    chmod(game_.c_str(), 0777);
  }
  ~FaultFolder() {
    if (mounted_) umount2(game_.c_str(), MNT_DETACH);
    std::string command = "chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << root_;
  }
  FaultFolder(const FaultFolder&) = delete;
  FaultFolder& operator=(const FaultFolder&) = delete;

  // Mounts a tmpfs of this size on the game folder; false when the machine does not allow it.
  bool MountTinyDisk(const std::string& size) {
    const std::string options = "size=" + size + ",mode=0777";
    mounted_ = mount("tmpfs", game_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }

  // When root: the game folder and its files are given to the user "nobody", who then
  // owns them as a player owns the folder of a game.
  void GiveToUnprivilegedUser() const {
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return;
    if (chown(game_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) ADD_FAILURE() << "chown";
    for (const std::string& name : Names()) {
      if (chown((game_ + "/" + name).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        ADD_FAILURE() << "chown " << name;
      }
    }
  }

  const std::string& root() const { return root_; }
  const std::string& game() const { return game_; }

  // Writes a file of the game folder, readable and writable by every user.
  void Write(const std::string& name, const std::string& bytes) const {
    const std::string path = game_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0666);
  }
  std::string Read(const std::string& path) const {
    std::ifstream file(path[0] == '/' ? path : game_ + "/" + path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }
  // The names in the game folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(game_.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "lost+found") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string root_;
  std::string game_;
  bool mounted_ = false;
};

// Whether runs as an unprivileged user are possible: velk runs as that user already, or
// root can switch to "nobody" with setpriv.
inline bool CanRunUnprivileged() {
  if (geteuid() != 0) return true;
  return getpwnam("nobody") != nullptr && access("/usr/bin/setpriv", X_OK) == 0;
}

// Who runs velk: the tests' own user, or the user "nobody" with its own group and, when
// given, one more group (a group that shares a folder of games).
struct Player {
  bool unprivileged = false;
  long extraGroup = -1;  // a group id, or none
};

// Runs velk headless in the game folder with a trace, the scripted keys of the file
// "keys" beside the game folder, and the words; as the player says (see above). What velk
// writes to its standard output and error goes to the file "output.txt" beside the game
// folder (RunOutput).
inline GameRun RunInFolder(const FaultFolder& folder, const std::string& keys,
                           const std::vector<std::string>& words, const Player& player) {
  const std::string trace = folder.root() + "/trace.txt";
  const std::string keysFile = folder.root() + "/keys";
  std::ofstream(keysFile, std::ios::binary) << keys;
  chmod(keysFile.c_str(), 0644);
  std::vector<std::string> launcher;
  if (player.unprivileged && geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    launcher = {
        "/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
        "--regid=" + std::to_string(nobody->pw_gid),
        player.extraGroup < 0 ? "--clear-groups" : "--groups=" + std::to_string(player.extraGroup)};
  }
  std::vector<std::string> arguments = {"--display=headless", "--fast", "--clock=12:00:00.00",
                                        "--trace=" + trace, "--keys-file=" + keysFile};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const std::string output = folder.root() + "/output.txt";
  GameRun run;
  run.status = RunProgram({.arguments = arguments,
                           .folder = folder.game(),
                           .launcher = launcher,
                           .outputFile = output})
                   .status;
  run.trace = folder.Read(trace);
  run.frames = ParseTrace(run.trace);
  EXPECT_FALSE(run.frames.empty()) << "no trace; output: " << folder.Read(output);
  return run;
}

inline GameRun RunInFolder(const FaultFolder& folder, const std::string& keys,
                           const std::vector<std::string>& words, bool unprivileged = false) {
  return RunInFolder(folder, keys, words, Player{unprivileged});
}

// What the last run wrote to its standard output and error.
inline std::string RunOutput(const FaultFolder& folder) {
  return folder.Read(folder.root() + "/output.txt");
}

// The 28 CR LF lines of a whole character file (the names used here hold no CR LF).
inline bool IsWholeCharacterFile(const std::string& bytes) {
  size_t lines = 0, start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    ++lines;
    start = end + 2;
  }
  return lines == 28 && start == bytes.size();
}

// An opponent that the character beats at once (its hit points are below zero), for a
// quest of many victories. Each victory takes one key.
inline std::vector<std::string> EasyBattle() {
  std::vector<std::string> lines = {"VS", "OGRE", "-", "100000", "won", "lost"};
  lines.insert(lines.end(), 16, "1");
  return lines;
}

// The screen's text at the end of the run (the end frame), UTF-8.
inline std::string EndScreen(const GameRun& run) {
  return run.frames.empty() ? std::string() : run.End().Text();
}

}  // namespace velk::testing
