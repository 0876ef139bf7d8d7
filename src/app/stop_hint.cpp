/*
 * Keeps one pending hint: a later note replaces an earlier one, and taking it empties the store.
 */
#include "app/stop_hint.h"

#include <utility>

namespace velk {
namespace {

std::string hint;

}  // namespace

void HintAtStop(const std::string& utf8Hint) { hint = utf8Hint; }

std::string TakeStopHint() { return std::exchange(hint, std::string()); }

}  // namespace velk
