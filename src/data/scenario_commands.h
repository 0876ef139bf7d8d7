// The commands of a scenario: the keywords a command line is compared with and the sizes
// of their operands. The interpreter runs by them and --check walks by them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "data/game.h"

namespace velk {
namespace keyword {

// A command line is one of these, byte for byte; any other line is passed over.
inline constexpr std::string_view kPcopy = "PCOPY";
inline constexpr std::string_view kRecopy = "RECOPY";
inline constexpr std::string_view kPass = "PASS";
// The hidden command 松風石 in Shift_JIS (8F BC, 95 97, 90 CE), which no list of commands
// shows: it sets the experience multiplier to 100.
inline constexpr std::string_view kHidden = "\x8F\xBC\x95\x97\x90\xCE";
inline constexpr std::string_view kCg = "CG";
inline constexpr std::string_view kLvl = "LVL";
inline constexpr std::string_view kPrint = "PRINT";
inline constexpr std::string_view kWait = "WAIT";
inline constexpr std::string_view kCls = "CLS";
inline constexpr std::string_view kVs = "VS";
inline constexpr std::string_view kEnd = "END";
inline constexpr std::string_view kDos = "DOS";
inline constexpr std::string_view kColor = "COLOR";
inline constexpr std::string_view kBeep = "BEEP";

}  // namespace keyword

// Every keyword, in the order the interpreter compares a line with them.
inline constexpr std::array<std::string_view, 14> kKeywords = {
    keyword::kPcopy, keyword::kRecopy, keyword::kPass, keyword::kHidden, keyword::kCg,
    keyword::kLvl,   keyword::kPrint,  keyword::kWait, keyword::kCls,    keyword::kVs,
    keyword::kEnd,   keyword::kDos,    keyword::kColor, keyword::kBeep};

// The keywords written in ASCII letters, in the same order: all but the hidden command.
inline constexpr std::array<std::string_view, 13> kAsciiKeywords = {
    keyword::kPcopy, keyword::kRecopy, keyword::kPass,  keyword::kCg,   keyword::kLvl,
    keyword::kPrint, keyword::kWait,   keyword::kCls,   keyword::kVs,   keyword::kEnd,
    keyword::kDos,   keyword::kColor,  keyword::kBeep};

// The longest keyword (PCOPY and RECOPY are 5 and 6 bytes, the hidden command 6): a longer
// line is no command, whatever it holds.
inline constexpr size_t kLongestCommand = 6;
static_assert(std::max_element(kKeywords.begin(), kKeywords.end(),
                               [](std::string_view a, std::string_view b) {
                                 return a.size() < b.size();
                               })->size() == kLongestCommand);

// The operand lines of VS: the opponent's name, the modifier ("+", "-" or "="), the
// modifier amount (a number field), the victory text, the defeat text, then the rows of
// the opponent's portrait, a 16 x 16 cell picture.
inline constexpr int kDefinitionLines = 5 + kPortraitRows;  // 21

}  // namespace velk
