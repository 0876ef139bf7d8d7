/*
 * Collects typed bytes in a queue, then appends them in order to the run's and empties its own.
 */
#include "host/kit/typed_keys.h"

namespace velk {

void TypedKeys::Type(const std::string& bytes) {
  for (char byte : bytes) queue_.push_back(static_cast<uint8_t>(byte));
}

void TypedKeys::HandOver(std::deque<uint8_t>& keys) {
  keys.insert(keys.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

}  // namespace velk
