/*
 * Feeds a fixed script into the run's queue, one byte per call.
 */
#include "host/kit/scripted_keys.h"

namespace velk {

bool ScriptedKeys::TypeNext(std::deque<uint8_t>& keys) {
  if (next_ >= keys_.size()) return false;
  keys.push_back(static_cast<uint8_t>(keys_[next_++]));
  return true;
}

}  // namespace velk
