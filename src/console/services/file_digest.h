// The 64-bit FNV-1a digest: of a graphics page for the trace, and of a whole file for a play
// record, which holds the digests of the files its play began with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velk {

class Fnv1a64 {
 public:
  void Pass(const void* bytes, size_t length) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) {
      hash_ ^= at[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The digest as 16 lower-case hexadecimal digits.
std::string DigestText(uint64_t digest);

// The digest of the file's bytes (host path); nothing when it cannot be read.
std::optional<uint64_t> DigestOfFile(const std::string& hostPath);

}  // namespace velk
