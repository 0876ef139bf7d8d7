// The record of a play (--record) and its replay (--replay). A record is a UTF-8 text of
// lines, written as the run goes, that holds what a headless run needs to play the same
// play again: the command, every key the run took and every reading of the time of day.
//
//   # velk --record=play.txt HERO SAMPLE   the command as given; lines from # are comments
//   words HERO SAMPLE                      the words of the command
//   option --no-shell                      an option given that changes the play, one a line
//   clock 12:00:00.00                      --clock: every reading of the time gives this
//   character 0123456789abcdef HERO.KMB    the digest of the character file as the play
//   quest 0123456789abcdef QUEST.VLK       began with it, and of the quest it opened
//   key \r                                 a key the run took, in the key text of --keys
//   time 12:00:01.23                       a reading of the time of day (no clock line)
//   time 12:00:01.24 *550                  550 readings in a row that gave this time
//   # the run ended with status 0
//
// The records write the keys as the console's watch hears TakeKey take them
// (run_records.h), and the readings as ReadTimeOfDay (run_clock.h) makes them; the app
// writes the head from the command line and reads a record back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/console.h"

namespace velk {

// Opens --record's file and writes the record's head, and puts the replay's time readings
// at their first. False (said on stderr) when the record cannot be written.
bool StartPlayRecord();

// A key byte the run took from the key queue.
void RecordTakenKey(uint8_t byte);

// A file the play began with (role "character" or "quest"), with the digest of its bytes
// and its name (UTF-8) as found.
void RecordRunFile(const std::string& role, uint64_t digest, const std::string& name);

// The replay's next reading of the time of day; nothing when there is no replay of
// readings (the clock reads the local time then).
std::optional<TimeOfDay> NextReplayedTime();

// A reading of the time of day that the run made, --clock unset.
void RecordTimeReading(const TimeOfDay& time);

// Writes what the record holds so far to its file. Every key wait does, so that a run
// killed while it waits leaves its record usable up to there. When the record could not
// be written, says so on stderr and ends the run with kRecordFailedStatus.
void FlushPlayRecord();

// Writes the rest and the run's exit status, and closes the file; false (said on stderr)
// when the record could not be written.
bool ClosePlayRecord(int status);

// A record as read back for a replay.
struct RecordedOption {
  std::string text;  // "--name" or "--name=VALUE"
  int line = 0;      // where the record holds it
};
struct PlayRecord {
  std::string words;  // UTF-8, as the command gave them
  std::vector<RecordedOption> options;
  std::optional<TimeOfDay> clock;
  std::string keys;  // Shift_JIS bytes, in the order taken
  std::vector<TimeReadings> times;
  std::vector<RecordedFile> files;
};

// Reads the record; nothing when it cannot be read or is malformed, with the error:
// "FILE:LINE: what is wrong" (or "cannot read the record FILE: why").
std::optional<PlayRecord> ReadPlayRecord(const std::string& path, std::string& error);

// The time as a record writes it: HH:MM:SS.hh.
std::string ClockText(const TimeOfDay& time);

}  // namespace velk
