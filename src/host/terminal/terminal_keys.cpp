#include "host/terminal/terminal_keys.h"

#include "console/services/encoding.h"

namespace velk::terminal {
namespace {

constexpr size_t kLongestSequence = 16;  // longer escape sequences are dropped
constexpr uint8_t kKanaKey = ControlKeyOf('k');      // Ctrl+K: kana mode on and off
constexpr uint8_t kKatakanaKey = ControlKeyOf('l');  // Ctrl+L: hiragana or katakana

void Append(std::deque<uint8_t>& keys, const std::string& bytes) {
  for (char c : bytes) keys.push_back(static_cast<uint8_t>(c));
}

}  // namespace

// The kana mode's part of a byte in the ground state; true when the byte is taken.
bool KeyDecoder::Kana(uint8_t byte, std::deque<uint8_t>& keys) {
  if (byte == kKanaKey || byte == kKatakanaKey) {
    Append(keys, kana_.Switch(byte == kKanaKey));
    return true;
  }
  if (!kana_.On()) return false;
  if (byte >= 0x20 && byte < 0x7F) {
    Append(keys, Cp932FromUtf8(kana_.Composer().Type(static_cast<char>(byte))));
    return true;
  }
  if ((byte == 0x7F || byte == kKeyBackspace) && kana_.Composer().TakeBack()) return true;
  // Any other key: what is pending is typed as it stands, then the key.
  Append(keys, kana_.Flush());
  return false;
}

void KeyDecoder::Ground(uint8_t byte, std::deque<uint8_t>& keys) {
  if (Kana(byte, keys)) return;
  if (byte == kKeyEscape) {
    state_ = State::kEscape;
    held_.assign(1, static_cast<char>(byte));
  } else if (byte == 0x7F || byte == kKeyBackspace) {
    keys.push_back(kKeyBackspace);
  } else if (byte < 0x80) {
    keys.push_back(byte);
  } else {
    const size_t length = TypedLength(charset_, byte);
    if (length == 0) {
      keys.push_back('?');  // no character starts with this byte
    } else if (length == 1) {
      Append(keys, Cp932FromTyped(charset_, std::string(1, static_cast<char>(byte))));
    } else {
      state_ = State::kCharacter;
      needed_ = length;
      held_.assign(1, static_cast<char>(byte));
    }
  }
}

void KeyDecoder::Finish(uint8_t final, std::deque<uint8_t>& keys) {
  // Arrow keys: ESC [ A, ESC O A, and with modifiers ESC [ 1 ; 5 A.
  switch (final) {
    case 'A':
      keys.push_back(kKeyUp);
      break;
    case 'B':
      keys.push_back(kKeyDown);
      break;
    case 'C':
      keys.push_back(kKeyRight);
      break;
    case 'D':
      keys.push_back(kKeyLeft);
      break;
    case 'M':
      if (state_ == State::kSs3) keys.push_back(kKeyReturn);  // keypad Enter
      break;
    default:
      break;  // other function keys mean nothing to the console
  }
  state_ = State::kGround;
  held_.clear();
}

bool KeyDecoder::Feed(uint8_t byte, std::deque<uint8_t>& keys) {
  if (byte == kKeyCtrlC) {
    state_ = State::kGround;
    held_.clear();
    return false;
  }
  switch (state_) {
    case State::kGround:
      Ground(byte, keys);
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        held_ += static_cast<char>(byte);
      } else if (byte == 'O') {
        state_ = State::kSs3;
        held_ += static_cast<char>(byte);
      } else {
        // Escape typed alone, then another key (Alt+key sends the same).
        keys.push_back(kKeyEscape);
        state_ = State::kGround;
        held_.clear();
        Ground(byte, keys);
      }
      break;
    case State::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        Finish(byte, keys);
      } else if (byte >= 0x20 && byte <= 0x3F && held_.size() < kLongestSequence) {
        held_ += static_cast<char>(byte);
      } else {
        // Not a sequence after all: drop it and take the byte afresh.
        state_ = State::kGround;
        held_.clear();
        if (byte >= 0x20 && byte <= 0x3F) break;  // an overlong sequence: drop its bytes
        Ground(byte, keys);
      }
      break;
    case State::kSs3:
      if (byte >= 0x40 && byte <= 0x7E) {
        Finish(byte, keys);
      } else {
        state_ = State::kGround;
        held_.clear();
        Ground(byte, keys);
      }
      break;
    case State::kCharacter:
      if (!ContinuesTyped(charset_, static_cast<uint8_t>(held_[0]), byte)) {
        // The character broke off: it counts as one unknown character.
        keys.push_back('?');
        state_ = State::kGround;
        held_.clear();
        Ground(byte, keys);
        break;
      }
      held_ += static_cast<char>(byte);
      if (held_.size() == needed_) {
        Append(keys, Cp932FromTyped(charset_, held_));
        state_ = State::kGround;
        held_.clear();
      }
      break;
  }
  return true;
}

void KeyDecoder::Flush(std::deque<uint8_t>& keys) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      keys.push_back(kKeyEscape);
      break;
    case State::kCsi:
    case State::kSs3:
      // Escape, then "[" or "O" typed quickly after it.
      Append(keys, held_);
      break;
    case State::kCharacter:
      keys.push_back('?');
      break;
  }
  state_ = State::kGround;
  held_.clear();
}

}  // namespace velk::terminal
