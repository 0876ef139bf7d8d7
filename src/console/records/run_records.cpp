#include "console/records/run_records.h"

#include "console/machine/console.h"
#include "console/machine/console_watch.h"
#include "console/records/frames.h"
#include "console/records/play_record.h"
#include "console/records/transcript.h"

namespace velk {
namespace {

// Every key wait is a frame of the trace; the play record keeps every key taken and is
// written out, with the transcript, before each.
class RunRecords final : public ConsoleWatch {
 public:
  void Waits(WaitKind kind) override {
    RecordFrame(kind == WaitKind::kLine ? FrameKind::kLine : FrameKind::kKey);
  }
  void TakesKey() override {
    FlushPlayRecord();
    FlushTranscript();
  }
  void TookKey(uint8_t byte) override { RecordTakenKey(byte); }
  void ShowsText(const char* bytes, size_t size) override {
    if (transcribing) TranscribeText(bytes, size);
  }
  void ShowsBlanks(int count) override {
    if (transcribing) TranscribeBlanks(count);
  }
  void TakesBack() override {
    if (transcribing) TakeBackTranscribed();
  }
  void EndsLine() override {
    if (transcribing) TranscribeLineEnd();
  }
};

RunRecords records;

}  // namespace

bool OpenRunRecords() {
  console.watch = &records;
  records.watchesText = false;
  if (!OpenRecords() || !StartPlayRecord() || !OpenTranscript()) return false;
  records.watchesText = transcribing;  // only the transcript writes the texts down
  return true;
}

}  // namespace velk
