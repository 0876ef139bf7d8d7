// The diagnostics of a walk in the order of their lines, reports of one line in the order
// they were made. Most come in that order; a few are made later than a report of a later
// line (a number line's rest is told of at the read after it), and those of the whole file
// (its line ends, its encoding) only once it is all read, though they stand first among the
// reports of their lines. Each is handed on as soon as no report to come can stand before
// it, so that a walk over any file holds only the few that wait.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "tools/check.h"

namespace velk::tools {

class ReportOrder {
 public:
  using Sink = std::function<void(const Diagnostic&)>;
  explicit ReportOrder(Sink sink) : sink_(std::move(sink)) {}

  void Add(Diagnostic diagnostic) { waiting_.push_back({std::move(diagnostic), false}); }
  // A report of the whole file: it comes before the reports of its line added with Add.
  void AddFirst(Diagnostic diagnostic) { waiting_.push_back({std::move(diagnostic), true}); }

  // A report of the whole file is to come for this line: none of this line or a later one
  // is handed on until the hold is moved (the largest line: no hold).
  void HoldFrom(int64_t line) { holdFrom_ = line; }

  // No report to come is for a line before this one: those before it are handed on.
  void HandOnBefore(int64_t line) {
    if (!waiting_.empty()) HandOnWaiting(std::min(line, holdFrom_));
  }
  void HandOnAll();

 private:
  struct Waiting {
    Diagnostic diagnostic;
    bool first;  // added with AddFirst
  };
  void HandOnWaiting(int64_t line);

  Sink sink_;
  std::vector<Waiting> waiting_;
  int64_t holdFrom_ = std::numeric_limits<int64_t>::max();
};

}  // namespace velk::tools
