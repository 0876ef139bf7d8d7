// The transcript of a run (--transcript): every text the screen shows, in UTF-8, as it is
// printed. Each line end of the text screen ends a line of the transcript; text that wraps
// past column 80 stays on one line. The player's entries are in it as they are echoed (a
// masked entry as its "*"s), and so is the output of shell lines.
#pragma once

#include <cstddef>

namespace velk {

// Whether a transcript is being written; the run's records test it before each hook.
extern bool transcribing;

// Opens --transcript's file; false (said on stderr) when it cannot be written.
bool OpenTranscript();

// Characters the screen shows: single bytes, a lead byte with its trail, or a lead byte
// alone at the end (shown as a single byte), Shift_JIS.
void TranscribeText(const char* bytes, size_t size);

// Blanks the screen writes for a tab.
void TranscribeBlanks(int count);

// The last character of the line being printed is taken back (Backspace).
void TakeBackTranscribed();

// A line end of the text screen.
void TranscribeLineEnd();

// Writes the lines ended so far to the file; every key wait does. When the transcript
// could not be written, says so on stderr and ends the run with kRecordFailedStatus.
void FlushTranscript();

// Writes the line still open, if any, and closes the file; false (said on stderr) when the
// transcript could not be written.
bool CloseTranscript();

}  // namespace velk
