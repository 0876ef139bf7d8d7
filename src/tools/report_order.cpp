/*
 * Sorts the waiting diagnostics, passes those before a given line to the sink and then drops them
 * from the queue.
 */
#include "tools/report_order.h"

#include <algorithm>

namespace velk::tools {

void ReportOrder::HandOnWaiting(int64_t line) {
  std::stable_sort(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
    return a.diagnostic.line != b.diagnostic.line ? a.diagnostic.line < b.diagnostic.line
                                                  : a.first && !b.first;
  });
  auto due = waiting_.begin();
  for (; due != waiting_.end() && due->diagnostic.line < line; ++due) sink_(due->diagnostic);
  waiting_.erase(waiting_.begin(), due);
}

void ReportOrder::HandOnAll() {
  // Lifts any hold first, since HandOnBefore stops at the smaller of its line and the hold.
  holdFrom_ = std::numeric_limits<int64_t>::max();
  HandOnBefore(holdFrom_);
}

}  // namespace velk::tools
