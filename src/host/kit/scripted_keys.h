// The scripted player's keys: typed one at a time, each when the run waits for one, so that
// keys are never typed ahead and nothing is discarded.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace velk {

class ScriptedKeys {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}

  // Types the next key; false when the script has run out and no key will ever come.
  bool TypeNext(std::deque<uint8_t>& keys);

 private:
  std::string keys_;
  size_t next_ = 0;
};

}  // namespace velk
