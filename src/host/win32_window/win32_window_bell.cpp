/*
 * Fills a memory buffer with a square wave and hands it to the wave output, which plays it without
 * holding up the caller. Open must succeed before QueueTone has any effect. One header and one
 * sample buffer serve every tone, so a new tone is queued only when Quiet says the last is done.
 */
#include "host/win32_window/win32_window_bell.h"

#include <cstdio>

#include "host/kit/window_notices.h"

namespace velk {
namespace {

constexpr int kBellHz = 2000;
constexpr int kSampleRate = 48000;
constexpr int16_t kBellAmplitude = 6000;

}  // namespace

bool Win32Bell::Open() {
  if (device_ != nullptr) return true;
  if (noAudio_) return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device_ = nullptr;
    noAudio_ = true;
    SayNoSoundDevice();
    return false;
  }
  return true;
}

bool Win32Bell::Quiet() const { return !prepared_ || (header_.dwFlags & WHDR_DONE) != 0; }

void Win32Bell::QueueTone(int toneMs) {
  if (device_ == nullptr || !Quiet()) return;
  // The old header still points into samples_, so it is released before assign can move or
  // overwrite that memory.
  Unprepare();
  const int count = kSampleRate * toneMs / 1000;
  // 48000 / 2000 / 2 gives 12 samples high, then 12 low.
  const int halfPeriod = kSampleRate / kBellHz / 2;
  samples_.assign(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    samples_[i] = (i / halfPeriod) % 2 == 0 ? kBellAmplitude : static_cast<int16_t>(-kBellAmplitude);
  }
  header_ = WAVEHDR{};
  header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
  header_.dwBufferLength = static_cast<DWORD>(samples_.size() * sizeof(int16_t));
  // On failure prepared_ stays false, so Quiet remains true and a later bell can try again.
  if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) return;
  prepared_ = true;
  waveOutWrite(device_, &header_, sizeof header_);
}

void Win32Bell::ReleaseIdle(uint64_t nowMs, uint64_t bellEnd) {
  if (device_ == nullptr || nowMs < bellEnd || !Quiet()) return;
  Close();
}

void Win32Bell::Unprepare() {
  if (!prepared_) return;
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  prepared_ = false;
}

void Win32Bell::Close() {
  if (device_ == nullptr) return;
  // The reset ends a tone still playing, since a header cannot be unprepared while its buffer is
  // queued.
  waveOutReset(device_);
  Unprepare();
  waveOutClose(device_);
  device_ = nullptr;
}

}  // namespace velk
