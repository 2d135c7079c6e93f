#pragma once
// Version numbers of the launcher and small file helpers.
//
// A version is dotted text ("1.2.3"). VersionNumber compares versions part by part as
// unsigned integers of any size: "1.2" equals "1.2.0", "1.2.1000" is newer than "1.2.999" and
// older than "1.3", and leading zeros do not count ("1.02" equals "1.2"). The empty text is the
// version 0. A part that is not a run of decimal digits makes the text unreadable.
//
// strToVersion/intToStrVersion keep the 64-bit form (each part times 1000 to the power of the
// parts after it) for callers that store versions as numbers.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KivLauncher::Version::Utils {

class VersionNumber {
 public:
  VersionNumber() = default;
  // nullopt for a text with a part that is not decimal digits ("1..2", "1.a", "-1").
  static std::optional<VersionNumber> Parse(std::string_view text);
  // Parse, throwing std::invalid_argument for an unreadable text.
  static VersionNumber ParseOrThrow(std::string_view text);

  // The parts without leading zeros and without trailing zero parts: equal versions have equal
  // keys ("1.2.0" and "01.2" both give "1.2"; "" and "0.0" give "").
  const std::string& Key() const { return key_; }

  friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b);
  friend bool operator==(const VersionNumber& a, const VersionNumber& b) { return a.key_ == b.key_; }

 private:
  std::vector<std::string> parts_;  // digits, no leading zeros, no trailing zero parts
  std::string key_;
};

class VersionHelper {
 public:
  // "" gives 0; each part read as a decimal integer, the sum of each part times 1000 to the
  // power of the parts after it (1.2.3 is 1002003). Throws std::invalid_argument for a part
  // that is not a number.
  static int64_t strToVersion(std::string_view text);
  // The parts in base 1000, most significant first (1002003 gives "1.2.3", 0 gives "").
  static std::string intToStrVersion(int64_t number);

  // Local wall-clock milliseconds since 1970-01-01 00:00, from the engine's clock.
  static double GetNowTime();
  static inline double now = 0.0;

  static bool IsFileExists(const std::string& path);
  static void DelFile(const std::string& path);
  static std::string LoadFile(const std::string& path);
  // Creates the folders of a new file, then writes the text and a line end through a
  // temporary file beside it; false when it cannot be written.
  static bool SaveFile(const std::string& path, const std::string& text);
  static bool CheckFileSavePath(const std::string& path);
  static bool RecursionCreateFolder(const std::string& path);
};

}  // namespace KivLauncher::Version::Utils
