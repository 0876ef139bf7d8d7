// The keys a display has taken from its device and not yet handed to the run, in the order
// they were typed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace velk {

class TypedKeys {
 public:
  // Typed: the key bytes, CP932.
  void Type(const std::string& bytes);
  // Everything typed so far onto the end of the run's queue.
  void HandOver(std::deque<uint8_t>& keys);
  // Dropped: keys the player typed without seeing what they would answer.
  void Drop() { queue_.clear(); }
  bool Empty() const { return queue_.empty(); }
  // The queue itself, for a decoder that appends the keys it completes.
  std::deque<uint8_t>& Queue() { return queue_; }

 private:
  std::deque<uint8_t> queue_;
};

}  // namespace velk
