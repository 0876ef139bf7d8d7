#include "console/services/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velk {
namespace {

// What one conversion of a format takes from the arguments.
enum class Argument { kNone, kInt, kUnsigned, kLong, kUnsignedLong, kLongLong,
                      kUnsignedLongLong, kSize, kDouble, kText, kPointer };

struct Conversion {
  size_t start = 0, end = 0;  // the bytes of "%2$lld" in the format
  int position = 0;           // 2; 0 for "%%"
  std::string plain;          // "%lld": the conversion without its position
  Argument argument = Argument::kNone;
};

Argument ArgumentOf(const std::string& length, char conversion) {
  const bool isSigned = conversion == 'd' || conversion == 'i';
  switch (conversion) {
    case 's': return Argument::kText;
    case 'p': return Argument::kPointer;
    case 'c': return Argument::kInt;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
      return Argument::kDouble;
    default: break;
  }
  if (length == "ll") return isSigned ? Argument::kLongLong : Argument::kUnsignedLongLong;
  if (length == "l") return isSigned ? Argument::kLong : Argument::kUnsignedLong;
  if (length == "z") return Argument::kSize;
  return isSigned ? Argument::kInt : Argument::kUnsigned;
}

// The conversions of a format that numbers its arguments ("%2$s"); empty when it numbers
// none, or is not one this reading knows (a '*' width, a position out of range).
std::vector<Conversion> NumberedConversions(const char* format) {
  std::vector<Conversion> found;
  bool numbered = false;
  const size_t size = std::strlen(format);
  for (size_t i = 0; i < size; ++i) {
    if (format[i] != '%') continue;
    Conversion c;
    c.start = i++;
    if (i < size && format[i] == '%') {
      c.end = i + 1;
      c.plain = "%%";
      found.push_back(c);
      continue;
    }
    size_t digits = i;
    while (digits < size && format[digits] >= '0' && format[digits] <= '9') ++digits;
    if (digits > i && digits < size && format[digits] == '$') {
      c.position = std::atoi(std::string(format + i, digits - i).c_str());
      numbered = true;
      i = digits + 1;
    } else {
      return {};  // the arguments in order: printf reads them itself
    }
    const size_t flagsAt = i;
    while (i < size && std::strchr("-+ #0123456789.", format[i]) != nullptr) ++i;
    const size_t lengthAt = i;
    while (i < size && std::strchr("hlLqjzt", format[i]) != nullptr) ++i;
    if (i >= size || c.position <= 0 || c.position > 32 ||
        std::memchr(format + flagsAt, '*', i - flagsAt) != nullptr) {
      return {};
    }
    c.argument = ArgumentOf(std::string(format + lengthAt, i - lengthAt), format[i]);
    c.plain = "%" + std::string(format + flagsAt, i + 1 - flagsAt);
    c.end = i + 1;
    found.push_back(c);
  }
  return numbered ? found : std::vector<Conversion>();
}

struct Value {
  Argument argument = Argument::kNone;
  long long whole = 0;
  unsigned long long count = 0;
  double real = 0;
  const void* pointer = nullptr;
};

// The format filled in from a list of arguments, as printf fills it.
std::string PrintedFrom(const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

std::string Printed(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = PrintedFrom(format, arguments);
  va_end(arguments);
  return text;
}

std::string PrintedOne(const Conversion& c, const Value& v) {
  const char* alone = c.plain.c_str();
  switch (c.argument) {
    case Argument::kNone: return "%";
    case Argument::kInt: return Printed(alone, static_cast<int>(v.whole));
    case Argument::kUnsigned: return Printed(alone, static_cast<unsigned>(v.count));
    case Argument::kLong: return Printed(alone, static_cast<long>(v.whole));
    case Argument::kUnsignedLong: return Printed(alone, static_cast<unsigned long>(v.count));
    case Argument::kLongLong: return Printed(alone, v.whole);
    case Argument::kUnsignedLongLong: return Printed(alone, v.count);
    case Argument::kSize: return Printed(alone, static_cast<size_t>(v.count));
    case Argument::kDouble: return Printed(alone, v.real);
    case Argument::kText: return Printed(alone, static_cast<const char*>(v.pointer));
    case Argument::kPointer: return Printed(alone, v.pointer);
  }
  return {};
}

}  // namespace

// A translation may put the arguments in another order ("%2$s ... %1$s"). Not every C
// library's printf reads such a format (Windows' does not), so velk reads the arguments in
// their order itself and prints each conversion alone: the same text on every host.
std::string FormatText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::vector<Conversion> conversions = NumberedConversions(format);
  if (conversions.empty()) {
    std::string text = PrintedFrom(format, arguments);
    va_end(arguments);
    return text;
  }
  std::vector<Value> values;
  for (const Conversion& c : conversions) {
    if (c.position == 0) continue;
    if (values.size() < static_cast<size_t>(c.position)) values.resize(c.position);
    values[c.position - 1].argument = c.argument;
  }
  for (Value& v : values) {
    switch (v.argument) {
      case Argument::kNone:  // a position the format skips: printf would not know its type
      case Argument::kInt: v.whole = va_arg(arguments, int); break;
      case Argument::kUnsigned: v.count = va_arg(arguments, unsigned); break;
      case Argument::kLong: v.whole = va_arg(arguments, long); break;
      case Argument::kUnsignedLong: v.count = va_arg(arguments, unsigned long); break;
      case Argument::kLongLong: v.whole = va_arg(arguments, long long); break;
      case Argument::kUnsignedLongLong: v.count = va_arg(arguments, unsigned long long); break;
      case Argument::kSize: v.count = va_arg(arguments, size_t); break;
      case Argument::kDouble: v.real = va_arg(arguments, double); break;
      case Argument::kText:
      case Argument::kPointer: v.pointer = va_arg(arguments, const void*); break;
    }
  }
  va_end(arguments);
  std::string text;
  size_t at = 0;
  for (const Conversion& c : conversions) {
    text.append(format + at, c.start - at);
    text += c.position == 0 ? std::string("%") : PrintedOne(c, values[c.position - 1]);
    at = c.end;
  }
  text += format + at;
  return text;
}

}  // namespace velk
