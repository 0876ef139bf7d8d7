// Records of a play and their replays, with the real velk binary headless: a record holds
// the command, every key taken and every reading of the time of day (or the fixed clock),
// and a replay of it in a fresh folder gives the same trace, byte for byte, and the same
// character file. A record that cannot be written ends the run with status 4; a malformed
// one is refused with status 2 and the file and line that are wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/machine/key_text.h"
#include "console/services/file_digest.h"
#include "support/game_harness.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::testing {
namespace {

// The character of these tests, and a quest with a text, a password, a shell line, a battle
// that is always won (so that the character file is written) and one against an equal
// opponent, whose rounds go by the random numbers that the clock's readings reseed.
std::string Hero() {
  CharacterSpec hero;
  hero.name = "HERO";
  hero.hitPoints = " 120 ";
  hero.attack = " 25 ";
  hero.defence = " 12 ";
  return CharacterBytes(hero);
}

std::vector<std::string> Battle(const std::string& name, const std::string& modifier,
                                const std::string& amount, const std::string& cell) {
  std::vector<std::string> lines = {"VS",          name, modifier, amount, name + " is down",
                                    "HERO is down"};
  lines.insert(lines.end(), 16, std::string(16, cell[0]));
  return lines;
}

std::string Quest() {
  std::vector<std::string> lines = {
      "PRINT", "記録のテスト", "WAIT", "PASS", "さくら", "DOS", "echo 影が動いた > shell.txt"};
  for (const auto& battle : {Battle("OGRE", "-", "100000", "1"), Battle("SLIME", "=", "0", "5")}) {
    lines.insert(lines.end(), battle.begin(), battle.end());
  }
  lines.insert(lines.end(), {"PRINT", "おわり", "END"});
  return CrLf(lines);
}

// Return for WAIT, the password, then Z for every tactic and every key after a round.
const std::string kQuestKeys = "x" + std::string("さくら\\r") + std::string(400, 'Z');

// What one run left in its own fresh folder.
struct Play {
  ProgramRun run;
  std::string trace;
  std::string character;
  std::string record;
  std::string transcript;
  bool shellRan = false;
};

// Runs velk in a fresh folder holding HERO.KMB, QUEST.VLK and, when given, the record as
// play.txt.
Play PlayIn(const std::vector<std::string>& arguments, const std::string& record = "",
            const std::string& quest = Quest()) {
  ScratchDirectory folder;
  folder.Write("HERO.KMB", Hero());
  folder.Write("QUEST.VLK", quest);
  if (!record.empty()) folder.Write("play.txt", record);
  Play play;
  play.run = RunProgram(arguments, folder.path());
  play.trace = folder.Read("trace.txt");
  play.character = folder.Read("HERO.KMB");
  play.record = folder.Read(record.empty() ? "play.txt" : "again.txt");
  play.transcript = folder.Read("transcript.txt");
  play.shellRan = !folder.Read("shell.txt").empty();
  return play;
}

// The digest a record holds of a file's bytes.
std::string Digest(const std::string& bytes) {
  Fnv1a64 digest;
  digest.Pass(bytes.data(), bytes.size());
  return DigestText(digest.value());
}

// The lines of a text that start with the word.
std::vector<std::string> LinesOf(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(word + " ", 0) == 0 || line == word) lines.push_back(line);
  }
  return lines;
}

// How many readings of the time of day the record's time lines hold.
uint64_t Readings(const std::string& record) {
  uint64_t readings = 0;
  for (const std::string& line : LinesOf(record, "time")) {
    const size_t star = line.find(" *");
    readings += star == std::string::npos ? 1 : std::stoull(line.substr(star + 2));
  }
  return readings;
}

// The text with its first `what` replaced.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

TEST(KeyTextTest, WritesEachKeySoThatTheKeysOptionReadsItBack) {
  struct Case {
    std::string keys;
    std::string text;
  };
  const Case cases[] = {
      {"a", "a"},
      {"Z~!", "Z~!"},
      {"\r", "\\r"},
      {"\x1B", "\\e"},
      {"\x08", "\\b"},
      {"\t", "\\t"},
      {"\\", "\\\\"},
      {" ", "\\x20"},  // a blank never ends a line
      {"\n", "\\x0A"},
      {std::string(1, '\0'), "\\x00"},
      {"\x7F", "\\x7F"},
      {"\x1C\x1D\x1E\x1F", "\\x1C\\x1D\\x1E\\x1F"},  // the arrows
      {Sj("さくら"), "さくら"},
      {Sj("ｱ"), "ｱ"},                       // a half-width katakana byte
      {"\x82", "\\x82"},                    // a lead byte with nothing after it
      {"\x82\x20", "\\x82\\x20"},           // a lead byte before no trail
      {"\x80\xA0\xFD", "\\x80\\xA0\\xFD"},  // bytes with no character
      {"\xFA\x40", "\xE2\x85\xB0"},         // ⅰ: CP932's code for it reads back to the same bytes
      {"\xEE\xEF", "\\xEE\\xEF"},           // its duplicate code does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextOfKeys(c.keys), c.text);
    EXPECT_EQ(KeysFromText(c.text), c.keys);
  }
  // Every byte, and every pair of a lead byte and another byte, reads back as it was.
  for (int first = 0; first < 256; ++first) {
    const std::string alone(1, static_cast<char>(first));
    ASSERT_EQ(KeysFromText(TextOfKeys(alone)), alone) << first;
    if (!IsLeadByte(static_cast<unsigned char>(first))) continue;
    for (int second = 0; second < 256; ++second) {
      const std::string pair = alone + static_cast<char>(second);
      ASSERT_EQ(KeysFromText(TextOfKeys(pair)), pair) << first << " " << second;
    }
  }
}

TEST(PlayRecordTest, HoldsTheCommandWordsClockAndEveryKeyAsTaken) {
  // Esc for WAIT; the password with a wrong character taken back; \ and a blank for the
  // two WAITs; the end's key is never typed, as the scripted keys run out there.
  const std::string quest = CrLf({"WAIT", "PASS", "さくら", "WAIT", "WAIT", "END"});
  const Play play = PlayIn({"--display=headless", "--keys=\\eさくX\\bら\\r\\\\ ",
                            "--record=play.txt", "--clock=10:00:00", "--no-shell", "HERO", "QUEST"},
                           "", quest);
  EXPECT_EQ(play.run.status, 3);
  EXPECT_EQ(play.record,
            "# velk --display=headless '--keys=\\eさくX\\bら\\r\\\\ ' --record=play.txt "
            "--clock=10:00:00 --no-shell HERO QUEST\n"
            "words HERO QUEST\n"
            "option --no-shell\n"
            "clock 10:00:00.00\n"
            "character " + Digest(Hero()) + " HERO.KMB\n"
            "quest " + Digest(quest) + " QUEST.VLK\n"
            "key \\e\n"
            "key さ\n"
            "key く\n"
            "key X\n"
            "key \\b\n"
            "key ら\n"
            "key \\r\n"
            "key \\\\\n"
            "key \\x20\n"
            "# the run ended with status 3\n");
}

TEST(PlayRecordTest, ARecordedPlayReplaysToTheSameTraceAndCharacterFile) {
  struct Case {
    std::string what;
    std::vector<std::string> played;    // the play's options
    std::vector<std::string> replayed;  // the replay's options
  };
  const Case cases[] = {
      {"a fixed clock", {"--clock=10:00:00.00"}, {"--trace=trace.txt"}},
      {"the real time", {}, {"--trace=trace.txt"}},
      {"the real time, replayed fast", {}, {"--trace=trace.txt", "--fast"}},
      {"the real time, replayed with snapshots", {}, {"--trace=trace.txt", "--snapshots=shots"}},
      {"no shell", {"--no-shell"}, {"--display=headless", "--trace=trace.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"--display=headless", "--keys=" + kQuestKeys,
                                          "--record=play.txt", "--trace=trace.txt"};
    arguments.insert(arguments.end(), c.played.begin(), c.played.end());
    arguments.insert(arguments.end(), {"HERO", "QUEST"});
    const Play play = PlayIn(arguments);
    ASSERT_EQ(play.run.status, 0) << play.run.errors;
    ASSERT_NE(play.character, Hero()) << "the won battle wrote no character file";
    const bool clock = !c.played.empty() && c.played[0].rfind("--clock", 0) == 0;
    if (clock) {
      EXPECT_EQ(LinesOf(play.record, "clock"), std::vector<std::string>{"clock 10:00:00.00"});
      EXPECT_EQ(Readings(play.record), 0u);
    } else {
      // Every round reseeds 551 times; the record holds every one of those readings.
      EXPECT_TRUE(LinesOf(play.record, "clock").empty());
      EXPECT_GE(Readings(play.record), 551u * 2);
    }

    std::vector<std::string> replay = {"--replay=play.txt"};
    replay.insert(replay.end(), c.replayed.begin(), c.replayed.end());
    const Play again = PlayIn(replay, play.record);
    EXPECT_EQ(again.run.status, play.run.status) << again.run.errors;
    EXPECT_EQ(again.run.errors, "");
    EXPECT_EQ(again.trace, play.trace);
    EXPECT_EQ(again.character, play.character);
    EXPECT_EQ(again.shellRan, play.shellRan);
    EXPECT_EQ(again.shellRan, c.played != std::vector<std::string>{"--no-shell"});
  }
}

TEST(PlayRecordTest, AReplayGivesTheRecordedReadingsInTurnThenTheLastAgain) {
  const std::vector<std::string> keys = {"--display=headless", "--keys=" + kQuestKeys,
                                         "--record=play.txt", "--trace=trace.txt"};
  std::vector<std::string> fixed = keys;
  fixed.insert(fixed.end(), {"--clock=10:00:00", "HERO", "QUEST"});
  const Play atTen = PlayIn(fixed);
  // The clock line as one reading: after it, the same reading again, as --clock gives.
  const std::string oneReading =
      Replaced(atTen.record, "\nclock 10:00:00.00\n", "\ntime 10:00:00.00\n");
  EXPECT_EQ(PlayIn({"--replay=play.txt", "--trace=trace.txt"}, oneReading).trace, atTen.trace);

  // Readings of the real time, each moved on by an hour: another battle.
  std::vector<std::string> real = keys;
  real.insert(real.end(), {"HERO", "QUEST"});
  const Play play = PlayIn(real);
  std::string moved;
  std::istringstream in(play.record);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("time ", 0) == 0) {
      const int hour = (std::stoi(line.substr(5, 2)) + 1) % 24;
      line.replace(
          5, 2,
          std::string(1, static_cast<char>('0' + hour / 10)) + static_cast<char>('0' + hour % 10));
    }
    moved += line + "\n";
  }
  ASSERT_NE(moved, play.record);
  const Play later = PlayIn({"--replay=play.txt", "--trace=trace.txt"}, moved);
  EXPECT_NE(later.trace, play.trace);
  EXPECT_EQ(PlayIn({"--replay=play.txt", "--trace=trace.txt"}, play.record).trace, play.trace);
}

TEST(PlayRecordTest, AReplayThatRunsOutOfKeysEndsAsHeadlessKeysDo) {
  // A play whose keys ran out, and a record cut short after its fourth key, as a run
  // killed while it waited leaves it.
  const Play play = PlayIn({"--display=headless", "--keys=x" + std::string("さくら\\rZZZ"),
                            "--record=play.txt", "--trace=trace.txt", "HERO", "QUEST"});
  ASSERT_EQ(play.run.status, 3);
  const Play again = PlayIn({"--replay=play.txt", "--trace=trace.txt"}, play.record);
  EXPECT_EQ(again.run.status, 3);
  EXPECT_EQ(again.run.errors, "velk: the scripted keys ran out\n");
  EXPECT_EQ(again.trace, play.trace);

  std::string cut;
  std::istringstream in(play.record);
  int keys = 0;
  for (std::string line; std::getline(in, line) && keys < 4;) {
    keys += line.rfind("key ", 0) == 0;
    cut += line + "\n";
  }
  const Play shorter = PlayIn({"--replay=play.txt", "--trace=trace.txt"}, cut);
  EXPECT_EQ(shorter.run.status, 3);
  const std::vector<Frame> full = ParseTrace(play.trace), part = ParseTrace(shorter.trace);
  // Frame 1 is WAIT's, frame 2 the password's line; its four keys end at さくら's last.
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part[1].Text(), full[1].Text());
  EXPECT_EQ(part[2].Text(), full[1].Text() + "***");
  EXPECT_EQ(part[2].status, 3);
}

TEST(PlayRecordTest, ARecordOfAReplayIsTheSameRecord) {
  for (const bool clock : {true, false}) {
    SCOPED_TRACE(clock ? "a fixed clock" : "the real time");
    std::vector<std::string> arguments = {"--display=headless",
                                          "--keys=" + kQuestKeys,
                                          "--record=play.txt",
                                          "--no-shell",
                                          "HERO",
                                          "QUEST"};
    if (clock) arguments.push_back("--clock=10:00:00");
    const Play play = PlayIn(arguments);
    const Play again = PlayIn({"--replay=play.txt", "--record=again.txt"}, play.record);
    EXPECT_EQ(again.run.status, 0);
    auto body = [](const std::string& record) { return record.substr(record.find('\n')); };
    EXPECT_EQ(again.record.substr(0, again.record.find('\n')),
              "# velk --replay=play.txt --record=again.txt");
    EXPECT_EQ(body(again.record), body(play.record));
  }
}

// Runs velk in the folder with the size of every file it writes limited to `bytes` (a write
// beyond it fails with EFBIG, "File too large", once velk has set SIGXFSZ aside).
ProgramRun RunWithFileSizeLimit(const std::vector<std::string>& arguments,
                                const std::string& folder, rlim_t bytes) {
  return RunProgram(arguments, folder, {}, RunLimits{.fileSizeBytes = bytes});
}

TEST(PlayRecordTest, ARecordOrTranscriptThatCannotBeWrittenEndsTheRunWithStatusFour) {
  ScratchDirectory folder;
  folder.Write("HERO.KMB", Hero());
  folder.Write("QUEST.VLK",
               CrLf({"PRINT", "hello", "WAIT", "DOS", "echo ran > ran.txt", "WAIT", "END"}));
  const struct {
    std::string option;
    std::string said;
  } cases[] = {
      {"--record=/dev/full", "velk: cannot write the record /dev/full: No space left on device"},
      {"--record=no-folder/play.txt",
       "velk: cannot write the record no-folder/play.txt: No such file or directory"},
      {"--transcript=/dev/full",
       "velk: cannot write the transcript /dev/full: No space left on device"},
      {"--transcript=no-folder/t.txt",
       "velk: cannot write the transcript no-folder/t.txt: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const ProgramRun run = RunProgram(
        {"--display=headless", "--keys=\\r\\r\\r", c.option, "HERO", "QUEST"}, folder.path());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.said + "\n");
    // Each fails before the first key is taken, so the shell line never runs.
    EXPECT_EQ(folder.Read("ran.txt"), "");
  }
}

TEST(PlayRecordTest, AWriteThatFailsMidwayEndsTheRunAtTheNextKeyWait) {
  // 300 waits, each with a text, then a shell line: the record's key lines and the
  // transcript's text lines pass 2,048 bytes long before the shell line.
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.insert(lines.end(), {"PRINT", "a line of the quest", "WAIT"});
  lines.insert(lines.end(), {"DOS", "echo ran > ran.txt", "END"});
  for (const std::string option : {"--record=play.txt", "--transcript=play.txt"}) {
    SCOPED_TRACE(option);
    ScratchDirectory folder;
    folder.Write("HERO.KMB", Hero());
    folder.Write("QUEST.VLK", CrLf(lines));
    const ProgramRun run = RunWithFileSizeLimit(
        {"--display=headless", "--keys=" + std::string(301, 'x'), option, "HERO", "QUEST"},
        folder.path(), 2048);
    EXPECT_EQ(run.status, 4);
    const std::string what = option.substr(2, option.find('=') - 2);
    EXPECT_EQ(run.errors, "velk: cannot write the " + what + " play.txt: File too large\n");
    EXPECT_TRUE(folder.Read("ran.txt").empty());
    const std::string written = folder.Read("play.txt");
    EXPECT_GT(written.size(), 1000u);
    EXPECT_LE(written.size(), 2048u);
  }
}

TEST(PlayRecordTest, AMalformedRecordIsRefusedWithItsFileAndLine) {
  const std::string lineKinds =
      "(words, option, clock, character, quest, key, time, or # for a comment)";
  const std::string moreThanOne = " holds more than one key (one character or one escape a line)";
  const struct {
    std::string record;
    std::string said;
  } cases[] = {
      {"words HERO QUEST\nfrob x\n", "play.txt:2: 'frob' is no line of a record " + lineKinds},
      {"# a comment\n\nWords HERO\n", "play.txt:3: 'Words' is no line of a record " + lineKinds},
      {"words A\nwords B\n", "play.txt:2: a second words line"},
      {"words a\\qb\n", "play.txt:1: bad escape in the words line (use \\\\ or \\xHH)"},
      {"words\noption\n", "play.txt:2: an option line with no option"},
      {"option --fast\n",
       "play.txt:1: '--fast' is no option a record holds (--no-shell, --practice)"},
      {"option --no-sh\n",
       "play.txt:1: '--no-sh' is no option a record holds (--no-shell, --practice)"},
      {"words\n\noption --no-shell=1\n", "play.txt:3: the option '--no-shell' takes no value"},
      {"clock 24:00:00.00\n", "play.txt:1: bad clock '24:00:00.00' (HH:MM:SS.hh)"},
      {"clock 10:00:00.00\nclock 10:00:00.00\n", "play.txt:2: a second clock line"},
      {"time 10:00:00.00\nclock 10:00:00.00\n",
       "play.txt:2: a clock line in a record with time lines"},
      {"clock 10:00:00.00\ntime 10:00:00.00\n",
       "play.txt:2: a time line in a record with a clock line"},
      {"time 10:00\n",
       "play.txt:1: bad time '10:00' (HH:MM:SS.hh, then *COUNT for so many readings)"},
      {"time 10:00:00.00 *0\n",
       "play.txt:1: bad time '10:00:00.00 *0' (HH:MM:SS.hh, then *COUNT for so many readings)"},
      {"time 10:00:00.00 500\n",
       "play.txt:1: bad time '10:00:00.00 500' (HH:MM:SS.hh, then *COUNT for so many readings)"},
      {"character 0123456789abcdef A.KMB\ncharacter 0123456789abcdef A.KMB\n",
       "play.txt:2: a second character line"},
      {"quest 0123456789ABCDEF Q.VLK\n",
       "play.txt:1: bad quest line (16 hexadecimal digits of its digest, then its name)"},
      {"character 0123456789abcdef\n",
       "play.txt:1: bad character line (16 hexadecimal digits of its digest, then its name)"},
      {"key a\nkey\n", "play.txt:2: a key line with no key"},
      {"key \\q\n",
       "play.txt:1: bad escape in the key line (use \\r \\n \\e \\b \\t \\\\ or \\xHH)"},
      {"key \\x4\n",
       "play.txt:1: bad escape in the key line (use \\r \\n \\e \\b \\t \\\\ or \\xHH)"},
      {"key \xF0\x9F\x98\x80\n",
       "play.txt:1: the key line holds a character with no Shift_JIS form"},
      {"key \xFF\n", "play.txt:1: the key line holds a character with no Shift_JIS form"},
      // One key a line: a character (one or two bytes) or one escape, as the record writes it.
      {"key ab\n", "play.txt:1: the key line 'ab'" + moreThanOne},
      {"key \\r\\r\n", "play.txt:1: the key line '\\r\\r'" + moreThanOne},
      {"key あい\n", "play.txt:1: the key line 'あい'" + moreThanOne},
      {"key \\x41\\x82\n", "play.txt:1: the key line '\\x41\\x82'" + moreThanOne},
      {"key \\x82\\xA0a\n", "play.txt:1: the key line '\\x82\\xA0a'" + moreThanOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const Play play = PlayIn({"--replay=play.txt", "--trace=trace.txt"}, c.record);
    EXPECT_EQ(play.run.status, 2);
    EXPECT_EQ(play.run.errors, "velk: " + c.said + "\n");
    EXPECT_EQ(play.trace, "") << "the run started";
  }
  ScratchDirectory folder;
  mkdir((folder / "folder.txt").c_str(), 0755);
  for (const auto& [name, said] : std::map<std::string, std::string>{
           {"none.txt", "No such file or directory"}, {"folder.txt", "not a regular file"}}) {
    const ProgramRun run = RunProgram({"--replay=" + name}, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "velk: cannot read the record " + name + ": " + said + "\n");
  }
}

TEST(PlayRecordTest, AWellFormedRecordOfOtherLinesPlays) {
  // Comments (one far longer than a line of keys may be), blank lines, CR LF line ends, a
  // character as its two escapes, and lines in any order.
  std::string record = "# written by hand\r\n# " + std::string(100'000, '#') +
                       "\r\n\r\nkey x\r\nwords HERO QUEST\r\nclock 10:00:00\r\n"
                       "key さ\r\nkey \\x82\\xAD\r\nkey ら\r\nkey \\r\r\n";
  for (int i = 0; i < 400; ++i) record += "key Z\r\n";
  const Play replayed = PlayIn({"--replay=play.txt", "--trace=trace.txt"}, record);
  const Play played = PlayIn({"--display=headless", "--keys=" + kQuestKeys, "--clock=10:00:00",
                              "--trace=trace.txt", "HERO", "QUEST"});
  EXPECT_EQ(replayed.run.status, 0) << replayed.run.errors;
  EXPECT_EQ(replayed.trace, played.trace);
  EXPECT_EQ(replayed.character, played.character);
}

TEST(TranscriptTest, HoldsEveryTextShownLineByLineWithTheEntriesAsEchoed) {
  std::string wide = "A";
  for (int i = 0; i < 40; ++i) wide += "あ";  // 81 columns: the last あ wraps to the next row
  const std::string quest =
      CrLf({"PRINT", "はじめの行", "PRINT", wide, "PRINT", "タブ\tの後", "PASS", "さくら", "DOS",
            "printf 'out1\\nout2\\r\\nout3'", "PRINT", "おわり", "END"});
  // No scenario named: the start-up asks for it, and the answer is echoed.
  const Play play = PlayIn({"--display=headless", "--keys=quest\\rさくX\\bら\\r\\r",
                            "--transcript=transcript.txt", "--trace=trace.txt", "HERO"},
                           "", quest);
  ASSERT_EQ(play.run.status, 0) << play.run.errors;
  EXPECT_EQ(play.transcript,
            "[シナリオのファイルを選んでください]\n"
            "QUEST.VLK\n"
            "[VELK FILE ?]quest\n"
            "はじめの行\n" +
                wide +
                "\n"
                "タブ    の後\n"
                "[パスワードを入力してください]\n"
                "[PASSWORD]***\n"
                "out1\n"
                "out2\n"
                // The shell's output ends without a line end: the next text follows it.
                "out3おわり\n");
  // The screen showed the wide text on two rows (END's wait is the last key frame).
  const std::vector<Frame> frames = ParseTrace(play.trace);
  ASSERT_GE(frames.size(), 2u);
  const std::string shown = frames[frames.size() - 2].Text();
  EXPECT_NE(shown.find(wide.substr(0, wide.size() - 3) + "\nあ\n"), std::string::npos) << shown;

  // A replay shows the same texts.
  const Play recorded =
      PlayIn({"--display=headless", "--keys=quest\\rさくX\\bら\\r\\r", "--record=play.txt", "HERO"},
             "", quest);
  const Play again =
      PlayIn({"--replay=play.txt", "--transcript=transcript.txt"}, recorded.record, quest);
  EXPECT_EQ(again.transcript, play.transcript);
}

TEST(TranscriptTest, TheFatalStopAndTheInteractiveShellAreInIt) {
  const std::string quest = CrLf({"DOS", "", "COLOR", "99"});
  const Play play = PlayIn({"--display=headless", "--keys=echo hi\\rexit\\r\\r",
                            "--transcript=transcript.txt", "HERO", "QUEST"},
                           "", quest);
  EXPECT_EQ(play.run.status, 5);
  EXPECT_EQ(play.transcript,
            "$ echo hi\n"
            "hi\n"
            "$ exit\n"
            "\n"
            "引数が許される範囲ではありません(ERR=5)\n"
            "module=VELK     at address 0000:0000\n"
            "\n"
            "何かキーを押してください\n");
}

}  // namespace
}  // namespace velk::testing
