// What a window says on standard error when it cannot do all it was asked: the same words
// from every window, in the player's language.
#pragma once

namespace velk {

// The bell has no sound device and stays silent.
void SayNoSoundDevice();

// The screen is too small for --scale=asked; the window opens at --scale=taken.
void SayScaleTaken(int asked, int taken);

}  // namespace velk
