/*
 * Plays the bell by queueing ready-made samples on an SDL audio device. Open must have succeeded
 * before QueueTone; audio_ holds the device between the calls, and 0 there means none.
 * ReleaseIdle, called while waiting for a key, closes the device once it has nothing more to play,
 * and the next Open gets a new one.
 */
#include "host/window/window_bell.h"

#include <cstdio>
#include <vector>

#include "host/kit/window_notices.h"
#include "host/window/quiet_stderr.h"

namespace velk {
namespace {

constexpr int kBellHz = 2000;
constexpr int kSampleRate = 48000;
constexpr Sint16 kBellAmplitude = 6000;

}  // namespace

// What the audio libraries print while a device is tried (ALSA's messages about missing
// cards) goes nowhere.
bool WindowBell::Open() {
  if (audio_ != 0) return true;
  if (noAudio_) return false;
  {
    // The inner block ends the silence before SayNoSoundDevice runs, so that a notice on standard
    // error would not be lost as well.
    QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      // With no changes allowed, SDL converts to what the hardware takes, so QueueTone can count
      // on 48000 mono 16-bit samples a second.
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (audio_ == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (audio_ == 0) {
    noAudio_ = true;
    SayNoSoundDevice();
    return false;
  }
  // SDL opens a device paused; without this the queue would never play.
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void WindowBell::QueueTone(Uint64 toneMs, Uint64 silenceMs) {
  const int toneSamples = static_cast<int>(kSampleRate * toneMs / 1000);
  const int silenceSamples = static_cast<int>(kSampleRate * silenceMs / 1000);
  // 48000 / 2000 / 2 = 12 samples high, then 12 low: 24 to a period, which is 2000 Hz.
  const int halfPeriod = kSampleRate / kBellHz / 2;
  std::vector<Sint16> samples(static_cast<size_t>(toneSamples + silenceSamples), 0);
  for (int i = 0; i < toneSamples; ++i) {
    samples[i] = (i / halfPeriod) % 2 == 0 ? kBellAmplitude : static_cast<Sint16>(-kBellAmplitude);
  }
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

void WindowBell::ReleaseIdle(Uint64 bellEnd) {
  if (audio_ == 0 || SDL_GetTicks64() < bellEnd || SDL_GetQueuedAudioSize(audio_) != 0) return;
  Close();
}

void WindowBell::Close() {
  if (audio_ == 0) return;
  QuietStderr quiet;  // the audio libraries may speak as the device goes
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace velk
