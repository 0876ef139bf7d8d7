// What a save keeps and what it touches, in whole runs of velk as the player or as root:
// a character file of the player's own, one with a second hard link, another user's file
// in a shared group folder, a folder that may not be written, a read-only file, a file with
// extended attributes and an ACL, symbolic links into the folder and out of it, and the new
// files of runs killed during a save. After each run: the exit status and its message, the
// character file's bytes and identity (inode, link count, owner, group, mode, extended
// attributes), and every other entry under the test's folder, inside the game folder and
// outside it, exactly as it was.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

#include "support/fault_runs.h"

namespace velk::testing {
namespace {

// A group that the user "nobody" shares a folder of games with, in the runs that say so.
constexpr gid_t kSharedGroup = 4242;
// Process ids above the largest the kernel gives (pid_max is at most 2^22): no process
// has them.
constexpr const char* kEndedRun = "2147483647";
constexpr const char* kOtherEndedRun = "2147483646";

// An entry under the test's folder: its kind and permissions, its identity, and its bytes
// (a regular file) or where it points (a symbolic link).
struct Entry {
  mode_t mode = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string content;
  std::string attributes;  // the extended attributes, "name=value" a line, in name order
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << std::oct << "mode " << entry.mode << std::dec << ", inode " << entry.inode
             << ", " << entry.links << " links, " << entry.owner << ":" << entry.group << ", "
             << entry.content.size() << " bytes";
}

using Tree = std::map<std::string, Entry>;  // by the path from the test's folder

std::string AttributesOf(const std::string& path) {
  std::vector<char> list(65536);
  const ssize_t size = llistxattr(path.c_str(), list.data(), list.size());
  std::vector<std::string> lines;
  for (ssize_t start = 0; start < size;) {
    const std::string name(list.data() + start);
    std::vector<char> value(65536);
    const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    const size_t kept = static_cast<size_t>(std::max<ssize_t>(length, 0));
    lines.push_back(name + "=" + std::string(value.data(), kept));
    start += static_cast<ssize_t>(name.size()) + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

// An access or default ACL that gives the user 1234 read and write besides the mode's
// classes (the kernel's form: a version, then tag, permissions and id for each entry).
std::string AclGivingUser1234() {
  std::string acl;
  auto add = [&acl](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  add(2, 4);
  const uint32_t kNoId = 0xffffffff;
  const uint32_t entries[][3] = {{0x01, 6, kNoId}, {0x02, 6, 1234}, {0x04, 4, kNoId},
                                 {0x10, 6, kNoId}, {0x20, 4, kNoId}};
  for (const auto& entry : entries) {
    add(entry[0], 2);
    add(entry[1], 2);
    add(entry[2], 4);
  }
  return acl;
}

void AddEntries(const std::string& top, const std::string& relative, Tree& tree) {
  DIR* dir = opendir((top + "/" + relative).c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    const std::string full = top + "/" + path;
    struct stat info;
    if (lstat(full.c_str(), &info) != 0) continue;
    Entry& entry = tree[path];
    entry = {info.st_mode, info.st_ino, info.st_nlink, info.st_uid, info.st_gid, "",
             AttributesOf(full)};
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(full, std::ios::binary);
      entry.content.assign(std::istreambuf_iterator<char>(in), {});
    } else if (S_ISLNK(info.st_mode)) {
      std::vector<char> text(PATH_MAX);
      const ssize_t length = readlink(full.c_str(), text.data(), text.size());
      entry.content.assign(text.data(), static_cast<size_t>(std::max<ssize_t>(length, 0)));
    } else if (S_ISDIR(info.st_mode)) {
      AddEntries(top, path, tree);
    }
  }
}

// Everything under the test's folder but what each run writes beside the game folder.
Tree TreeOf(const FaultFolder& folder) {
  Tree tree;
  AddEntries(folder.root(), "", tree);
  for (const char* run : {"trace.txt", "output.txt", "keys"}) tree.erase(run);
  return tree;
}

// When a process started, as velk reads it: field 22 of /proc/PID/stat.
std::string StartOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int number = 3; fields >> field; ++number) {
    if (number == 22) return field;
  }
  return "0";
}

const passwd& Nobody() { return *getpwnam("nobody"); }

// What a case builds under the test's folder, as root, before the run.
class FolderSetUp {
 public:
  explicit FolderSetUp(const FaultFolder& folder) : folder_(folder) {}
  ~FolderSetUp() {
    for (int fd : held_) close(fd);
  }
  FolderSetUp(const FolderSetUp&) = delete;
  FolderSetUp& operator=(const FolderSetUp&) = delete;

  const std::string& root() const { return folder_.root(); }
  uid_t player() const { return Nobody().pw_uid; }
  gid_t playerGroup() const { return Nobody().pw_gid; }

  // A folder or a file (from the test's folder) with these permissions, owner and group.
  void Folder(const std::string& path, mode_t mode, uid_t owner, gid_t group) const {
    const std::string full = root() + "/" + path;
    mkdir(full.c_str(), 0700);
    Own(full, mode, owner, group);
  }
  void File(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner,
            gid_t group) const {
    const std::string full = root() + "/" + path;
    std::ofstream(full, std::ios::binary) << bytes;
    Own(full, mode, owner, group);
  }
  // The player's own character file in the player's own game folder, writable by them.
  void PlayersCharacter(mode_t mode = 0644) const {
    Folder("game", 0755, player(), playerGroup());
    File("game/HERO.KMB", CharacterBytes({}), mode, player(), playerGroup());
  }
  void Link(const std::string& path, const std::string& target) const {
    EXPECT_EQ(symlink(target.c_str(), (root() + "/" + path).c_str()), 0) << path;
    EXPECT_EQ(lchown((root() + "/" + path).c_str(), player(), playerGroup()), 0) << path;
  }
  void HardLink(const std::string& path, const std::string& existing) const {
    EXPECT_EQ(link((root() + "/" + existing).c_str(), (root() + "/" + path).c_str()), 0) << path;
  }
  // An extended attribute of a file or folder (from the test's folder).
  void Attribute(const std::string& path, const std::string& name, const std::string& value) const {
    const std::string full = root() + "/" + path;
    EXPECT_EQ(setxattr(full.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
        << path << " " << name;
  }
  // The new file a run that is killed during a save leaves, named after that run.
  void Leftover(const std::string& pid, const std::string& start, const std::string& random) const {
    File("game/.velk-save-" + pid + "-" + start + "-" + random, "half a character\r\n", 0644,
         player(), playerGroup());
  }
  // Holds the file's lock through the run, as the run writing that new file would.
  void HoldLocked(const std::string& path) {
    const int fd = open((root() + "/" + path).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(fd, LOCK_EX), 0) << path;
    held_.push_back(fd);
  }

 private:
  void Own(const std::string& full, mode_t mode, uid_t owner, gid_t group) const {
    EXPECT_EQ(chown(full.c_str(), owner, group), 0) << full;
    EXPECT_EQ(chmod(full.c_str(), mode), 0) << full;
  }
  const FaultFolder& folder_;
  std::vector<int> held_;
};

// The user "nobody", alone or also in the shared group; or root.
enum class Who { kPlayer, kPlayerInGroup, kRoot };
// The character file's inode after the run: the same file, or a new one renamed in.
enum class Inode { kKept, kNew };

struct SaveCase {
  const char* name;
  Who who;
  std::function<void(FolderSetUp&)> setUp;  // the folder "game" and what else the case needs
  int status;
  // The file that holds the character (from the test's folder), or nullptr for none;
  // whether it holds the grown character after the run (else what it held), and its inode.
  const char* character;
  bool saved;
  Inode inode;
  std::vector<std::string> alsoNamed = {};  // more names of the same file: hard links
  std::vector<std::string> removed = {};    // entries the run removes
  // What velk writes to its standard error, in pieces ("ROOT": the test's folder).
  std::vector<std::string> message = {};
};

// The case's name for the test's report.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const uid_t kRootUser = 0;

std::vector<SaveCase> SaveCases() {
  const std::string self = std::to_string(getpid());
  const std::string selfStart = StartOf(getpid());
  const std::string otherStart = std::to_string(std::strtoull(selfStart.c_str(), nullptr, 10) + 1);
  const std::string passwdLike =
      CrLf(std::vector<std::string>(30, "root:x:0:0:root:/root:/bin/sh"));
  return {
      // The plain case: the new file is renamed over the old one.
      {"APlayersOwnFileIsRenamedIntoPlace", Who::kPlayer,
       [](FolderSetUp& s) { s.PlayersCharacter(); }, 0, "game/HERO.KMB", true, Inode::kNew},
      // 1. Only the file needs to be writable: it is written in place.
      {"AFolderThatMayNotBeWrittenIsNoHindrance", Who::kPlayer,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.Folder("game", 0555, s.player(), s.playerGroup());
       },
       0, "game/HERO.KMB", true, Inode::kKept},
      // 2. Both names still name one file, which holds the grown character.
      {"ASecondHardLinkStaysTheSameFile", Who::kPlayer,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.HardLink("game/ALSO.KMB", "game/HERO.KMB");
       },
       0, "game/HERO.KMB", true, Inode::kKept, {"game/ALSO.KMB"}},
      {"ASecondHardLinkStaysTheSameFileForRootToo", Who::kRoot,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.HardLink("game/ALSO.KMB", "game/HERO.KMB");
       },
       0, "game/HERO.KMB", true, Inode::kKept, {"game/ALSO.KMB"}},
      // 3. Another user's file in a shared group folder keeps its owner and group (in place);
      // the player's file of the shared group keeps that group (renamed, the group handed
      // over); root hands over any owner.
      {"AnotherUsersFileInASharedGroupFolderKeepsItsOwnerAndGroup", Who::kPlayerInGroup,
       [](FolderSetUp& s) {
         s.Folder("game", 02775, kRootUser, kSharedGroup);
         s.File("game/HERO.KMB", CharacterBytes({}), 0664, kRootUser, kSharedGroup);
       },
       0, "game/HERO.KMB", true, Inode::kKept},
      {"APlayersFileOfTheSharedGroupKeepsItsGroup", Who::kPlayerInGroup,
       [](FolderSetUp& s) {
         s.Folder("game", 0775, kRootUser, kSharedGroup);
         s.File("game/HERO.KMB", CharacterBytes({}), 0660, s.player(), kSharedGroup);
       },
       0, "game/HERO.KMB", true, Inode::kNew},
      // The new file is given the old one's extended attributes and ACL, and loses the ACL
      // the folder's default would give it.
      {"AFilesAttributesAndAclAreKept", Who::kPlayer,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.Attribute("game/HERO.KMB", "user.velk-test", "kept");
         s.Attribute("game/HERO.KMB", "system.posix_acl_access", AclGivingUser1234());
       },
       0, "game/HERO.KMB", true, Inode::kNew},
      {"AFoldersDefaultAclIsNotGivenToTheSavedFile", Who::kPlayer,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.Attribute("game", "system.posix_acl_default", AclGivingUser1234());
       },
       0, "game/HERO.KMB", true, Inode::kNew},
      {"AnotherUsersFileSavedByRootKeepsItsOwner", Who::kRoot,
       [](FolderSetUp& s) { s.PlayersCharacter(0640); }, 0, "game/HERO.KMB", true, Inode::kNew},
      // 4. A file the player may not write is refused, as writing it would be; a file that
      // nobody may write is refused to root too.
      {"AReadOnlyFileIsRefused", Who::kPlayer, [](FolderSetUp& s) { s.PlayersCharacter(0444); }, 70,
       "game/HERO.KMB", false, Inode::kKept},
      {"AReadOnlyFileIsRefusedToRootToo", Who::kRoot,
       [](FolderSetUp& s) { s.PlayersCharacter(0444); }, 70, "game/HERO.KMB", false, Inode::kKept},
      {"AnotherUsersFileThePlayerMayNotWriteIsRefused", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0777, kRootUser, kRootUser);
         s.File("game/HERO.KMB", CharacterBytes({}), 0644, kRootUser, kRootUser);
       },
       70, "game/HERO.KMB", false, Inode::kKept},
      // 5. A link is followed only to a regular file in its folder or below; any other
      // stops the run before anything is read through it.
      {"ALinkOutOfTheFolderIsRefusedBeforeAnythingIsRead", Who::kPlayer,
       [passwdLike](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Folder("outside", 0755, s.player(), s.playerGroup());
         s.File("outside/passwd", passwdLike, 0666, s.player(), s.playerGroup());
         s.Link("game/HERO.KMB", "../outside/passwd");
       },
       75, "outside/passwd", false, Inode::kKept, {}, {},
       {"velk: HERO.KMB is a symbolic link to ROOT/outside/passwd, outside the link's folder",
        "to play this character, copy the file in place of the link: "
        "cp --remove-destination ROOT/outside/passwd HERO.KMB\n"}},
      {"AnAbsoluteLinkOutOfTheFolderIsRefusedToRootToo", Who::kRoot,
       [passwdLike](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Folder("outside", 0755, kRootUser, kRootUser);
         s.File("outside/passwd", passwdLike, 0644, kRootUser, kRootUser);
         s.Link("game/HERO.KMB", s.root() + "/outside/passwd");
       },
       75, "outside/passwd", false, Inode::kKept, {}, {},
       {"velk: HERO.KMB is a symbolic link to ROOT/outside/passwd, outside the link's folder",
        "cp --remove-destination ROOT/outside/passwd HERO.KMB\n"}},
      {"ALinkThroughAFolderLinkedOutsideIsRefused", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Folder("outside", 0755, s.player(), s.playerGroup());
         s.File("outside/hero.kmb", CharacterBytes({}), 0644, s.player(), s.playerGroup());
         s.Link("game/chars", "../outside");
         s.Link("game/HERO.KMB", "chars/hero.kmb");
       },
       75, "outside/hero.kmb", false, Inode::kKept, {}, {},
       {"velk: HERO.KMB is a symbolic link to ROOT/outside/hero.kmb, outside the link's folder"}},
      {"ALinkToSomethingButARegularFileIsRefused", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Link("game/HERO.KMB", "/dev/null");
       },
       75, nullptr, false, Inode::kKept, {}, {},
       {"velk: HERO.KMB is a symbolic link to /dev/null, which is not a regular file"}},
      {"ALinkThatLeadsNowhereIsRefused", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Link("game/HERO.KMB", "GONE.KMB");
       },
       75, nullptr, false, Inode::kKept, {}, {},
       {"velk: HERO.KMB is a symbolic link to GONE.KMB, which cannot be followed"}},
      {"ALinkIntoASubfolderIsFollowedAndStaysALink", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Folder("game/chars", 0755, s.player(), s.playerGroup());
         s.File("game/chars/hero.kmb", CharacterBytes({}), 0640, s.player(), s.playerGroup());
         s.Link("game/HERO.KMB", "chars/hero.kmb");
       },
       0, "game/chars/hero.kmb", true, Inode::kNew},
      {"ALinkOutAndBackInIsFollowed", Who::kPlayer,
       [](FolderSetUp& s) {
         s.Folder("game", 0755, s.player(), s.playerGroup());
         s.Folder("game/chars", 0755, s.player(), s.playerGroup());
         s.File("game/chars/hero.kmb", CharacterBytes({}), 0644, s.player(), s.playerGroup());
         s.Link("game/HERO.KMB", "../game/chars/hero.kmb");
       },
       0, "game/chars/hero.kmb", true, Inode::kNew},
      // 6. The new files of ended runs go at the next save in their folder; those of runs
      // still running, those still locked and those of names velk cannot read stay.
      {"LeftoversOfEndedRunsAreRemoved", Who::kPlayer,
       [self, selfStart, otherStart](FolderSetUp& s) {
         s.PlayersCharacter();
         s.Leftover(kEndedRun, "1", "AbCd01");
         s.Leftover(self, selfStart, "AbCd02");   // a run still running
         s.Leftover(self, otherStart, "AbCd03");  // its process id given to another process
         s.Leftover(kOtherEndedRun, "1", "AbCd04");
         s.HoldLocked(std::string("game/.velk-save-") + kOtherEndedRun + "-1-AbCd04");
         s.File("game/.velk-save-QqRr55", "", 0600, s.player(), s.playerGroup());  // no run named
       },
       0, "game/HERO.KMB", true, Inode::kNew, {},
       {std::string("game/.velk-save-") + kEndedRun + "-1-AbCd01",
        "game/.velk-save-" + self + "-" + otherStart + "-AbCd03"}},
      {"LeftoversGoAlsoWhenTheFileIsWrittenInPlace", Who::kPlayer,
       [](FolderSetUp& s) {
         s.PlayersCharacter();
         s.HardLink("game/ALSO.KMB", "game/HERO.KMB");
         s.Leftover(kEndedRun, "1", "AbCd01");
       },
       0, "game/HERO.KMB", true, Inode::kKept, {"game/ALSO.KMB"},
       {std::string("game/.velk-save-") + kEndedRun + "-1-AbCd01"}},
  };
}

std::string OneVictoryQuest() {
  std::vector<std::string> lines = {"PRINT", "start"};
  std::vector<std::string> battle = EasyBattle();
  lines.insert(lines.end(), battle.begin(), battle.end());
  lines.insert(lines.end(), {"PRINT", "the quest is over", "END"});
  return CrLf(lines);
}

const std::vector<std::string> kWords = {"--no-shell", "HERO", "QUEST"};

// The character after one victory, from a plain save as root.
const std::string& GrownCharacter() {
  static const std::string grown = [] {
    FaultFolder folder;
    folder.Write("HERO.KMB", CharacterBytes({}));
    folder.Write("QUEST.VLK", OneVictoryQuest());
    EXPECT_EQ(RunInFolder(folder, "kkk", kWords).status, 0);
    return folder.Read("HERO.KMB");
  }();
  return grown;
}

std::string ScreenMessage(int status) {
  switch (status) {
    case 0:
      return "the quest is over";
    case 70:
      return "ファイル･ディスクが書き込み禁止です(ERR=70)";
    default:
      return "パス名が不適切です(ERR=75)";
  }
}

std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root);
  return text;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class SaveIdentityTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveIdentityTest, KeepsTheFileAndTouchesNothingElse) {
  const SaveCase& c = GetParam();
  if (geteuid() != 0 || !CanRunUnprivileged()) {
    GTEST_SKIP() << "the owners of the set-up need root, and the runs setpriv and nobody";
  }
  const std::string grown = GrownCharacter();
  ASSERT_TRUE(IsWholeCharacterFile(grown));
  ASSERT_NE(grown, CharacterBytes({}));
  FaultFolder folder;
  {
    FolderSetUp setUp(folder);
    folder.Write("QUEST.VLK", OneVictoryQuest());
    c.setUp(setUp);
    const Tree before = TreeOf(folder);
    const Player player{c.who != Who::kRoot, c.who == Who::kPlayerInGroup ? kSharedGroup : -1L};
    GameRun run = RunInFolder(folder, "kkk", kWords, player);
    const Tree after = TreeOf(folder);

    EXPECT_EQ(run.status, c.status);
    ASSERT_GE(run.frames.size(), 2u);
    // The last key wait: the fatal error stop's, or the one of END.
    const std::string screen = run.frames[run.frames.size() - 2].Text();
    EXPECT_NE(screen.find(ScreenMessage(c.status)), std::string::npos) << screen;
    const std::string output = RunOutput(folder);
    if (c.message.empty() && c.status == 0) {
      EXPECT_EQ(output, "");
    } else if (c.message.empty()) {
      // The error stop's own line: the character file and the message.
      EXPECT_TRUE(output.starts_with("velk: HERO.KMB: ") &&
                  output.ends_with("(ERR=" + std::to_string(c.status) + ")\n"))
          << output;
    }
    char* real = realpath(folder.root().c_str(), nullptr);
    for (const std::string& piece : c.message) {
      EXPECT_NE(output.find(WithRoot(piece, real)), std::string::npos) << output;
    }
    std::free(real);

    std::vector<std::string> sameFile = c.alsoNamed;
    if (c.character != nullptr) sameFile.push_back(c.character);
    for (const auto& [path, was] : before) {
      SCOPED_TRACE(path);
      const auto now = after.find(path);
      if (Contains(c.removed, path)) {
        EXPECT_TRUE(now == after.end()) << "not removed";
        continue;
      }
      ASSERT_TRUE(now != after.end()) << "gone";
      const Entry& is = now->second;
      if (!Contains(sameFile, path)) {
        EXPECT_EQ(is, was) << "changed";
        continue;
      }
      EXPECT_EQ(is.content, c.saved ? grown : was.content);
      EXPECT_EQ(is.mode, was.mode);
      EXPECT_EQ(is.owner, was.owner);
      EXPECT_EQ(is.group, was.group);
      EXPECT_EQ(is.links, was.links);
      EXPECT_EQ(is.attributes, was.attributes);
      if (c.inode == Inode::kKept) {
        EXPECT_EQ(is.inode, was.inode) << "not the same file";
      } else {
        EXPECT_NE(is.inode, was.inode) << "not renamed";
      }
    }
    for (const auto& [path, is] : after) {
      EXPECT_TRUE(before.count(path)) << "made: " << path << " (" << is << ")";
    }
  }
}

std::string SaveCaseName(const ::testing::TestParamInfo<SaveCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveIdentityTest, ::testing::ValuesIn(SaveCases()),
                         SaveCaseName);

}  // namespace
}  // namespace velk::testing
