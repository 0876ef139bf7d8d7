/*
 * Checks and converts the texts of a new character, draws its starting values and matches colours
 * to the portrait's palette. StrictCp932 turns UTF-8 into the CP932 bytes that RefusedText
 * measures and checks, so the limits count CP932 bytes, not characters. The functions keep no
 * state between calls: the random numbers come from the caller's generator, and a refusal comes
 * back as a returned reason or an error text.
 */
#include "tools/make_character.h"

#include <cmath>

#include "console/services/encoding.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"

namespace velk::tools {
namespace {

// The generator must give at least 0 and less than 1: the + 1 lets high come up, and a full 1
// would give high + 1. From 10 to 15, 0.5 gives 10 + floor(0.5 * 6) = 13.
float Draw(const ValueRange& range, const std::function<float()>& random) {
  return range.low + std::floor(random() * (range.high - range.low + 1));
}

}  // namespace

std::optional<std::string> RefusedText(const std::string& cp932, size_t limit, Said said) {
  const bool message = said == Said::kInMessages;
  if (cp932.empty()) return message ? _("it is empty") : SJIS("空です");
  if (cp932.size() > limit) {
    const std::string size = std::to_string(cp932.size()), most = std::to_string(limit);
    if (message) {
      return FormatText(
          _("it is %1$zu bytes long, and at most %2$zu fit on one line of the battle screen"),
          cp932.size(), limit);
    }
    return SJIS("長すぎます（") + size + SJIS("バイト）。") + most + SJIS("バイト（全角") +
           std::to_string(limit / 2) + SJIS("文字）まで");
  }
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    if (IsLeadByte(byte)) {
      if (i + 1 == cp932.size()) {
        return message ? _("it ends in half a character") : SJIS("文字の半分で終わっています");
      }
      // The trail byte is passed with its lead, as its value may itself look like a lead byte and
      // throw the pairing off.
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      return message ? _("it holds a control character") : SJIS("制御文字があります");
    }
  }
  return std::nullopt;
}

std::optional<std::string> StrictCp932(const std::string& utf8, std::string& error) {
  std::string cp932;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    if (length == 0 || i + length > utf8.size()) {
      error = FormatText(_("'%s' is not UTF-8 text"), utf8.c_str());
      return std::nullopt;
    }
    const std::string character = utf8.substr(i, length);
    const std::string converted = Cp932FromUtf8(character);
    // A '?' stands for a character without a CP932 form. Converting one character at a time tells
    // such a replacement from a '?' in the text itself, and lets the error name the character.
    if (converted == "?" && character != "?") {
      error = FormatText(_("'%s' has no Shift_JIS (CP932) form"), character.c_str());
      return std::nullopt;
    }
    cp932 += converted;
    i += length;
  }
  return cp932;
}

void DrawStartingValues(Character& character, const std::function<float()>& random) {
  character.hitPoints = Draw(kHitPointsRange, random);
  character.attack = Draw(kAttackRange, random);
  character.defence = Draw(kDefenceRange, random);
  character.extra1 = Draw(kExtraRange, random);
  character.extra2 = Draw(kExtraRange, random);
  character.extra3 = 0;
  character.experience = 0;
  character.level = 1;
}

PortraitRows StartingPortrait() {
  return {{
      "0000000000000000",
      "0000088888800000",
      "0000888888880000",
      "0008877777788000",
      "0008777777778000",
      "0007717777177000",
      "0007777777777000",
      "0007777227777000",
      "0000777777770000",
      "0000077777700000",
      "0000055555500000",
      "0005555555555000",
      "0055575555755500",
      "0055555555555500",
      "0000999009990000",
      "0000999009990000",
  }};
}

int NearestPictureColour(const Rgb& colour) {
  int nearest = 0;
  long best = -1;
  for (int c = 0; c < kPictureColours; ++c) {
    const Rgb& candidate = GraphicsColourRgb(c);
    long distance = 0;
    for (size_t k = 0; k < 3; ++k) {
      const long d = static_cast<long>(colour[k]) - static_cast<long>(candidate[k]);
      distance += d * d;
    }
    // The strict comparison keeps the lower colour number when two are equally near; -1 marks that
    // no distance is known yet.
    if (best < 0 || distance < best) {
      best = distance;
      nearest = c;
    }
  }
  return nearest;
}

bool FileExists(const std::string& hostPath) { return NameExists(hostPath); }

}  // namespace velk::tools
