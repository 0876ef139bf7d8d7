#include "tools/report_order.h"

#include <algorithm>
#include <limits>

namespace velk::tools {

void ReportOrder::HandOnWaiting(int64_t line) {
  std::stable_sort(waiting_.begin(), waiting_.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  auto due = waiting_.begin();
  for (; due != waiting_.end() && due->line < line; ++due) sink_(*due);
  waiting_.erase(waiting_.begin(), due);
}

void ReportOrder::HandOnAll() { HandOnBefore(std::numeric_limits<int64_t>::max()); }

}  // namespace velk::tools
