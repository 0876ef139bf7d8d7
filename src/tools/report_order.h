// The diagnostics of a walk in the order of their lines, reports of one line in the order
// they were made. Most come in that order; a few are made later than a report of a later
// line (a number line's rest is told of at the read after it). Each is handed on as soon
// as no report to come can stand before it, so that a walk over any file holds only the
// few that wait.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/check.h"

namespace velk::tools {

class ReportOrder {
 public:
  using Sink = std::function<void(const Diagnostic&)>;
  explicit ReportOrder(Sink sink) : sink_(std::move(sink)) {}

  void Add(Diagnostic diagnostic) { waiting_.push_back(std::move(diagnostic)); }

  // No report to come is for a line before this one: those before it are handed on.
  void HandOnBefore(int64_t line) {
    if (!waiting_.empty()) HandOnWaiting(line);
  }
  void HandOnAll();

 private:
  void HandOnWaiting(int64_t line);

  Sink sink_;
  std::vector<Diagnostic> waiting_;
};

}  // namespace velk::tools
