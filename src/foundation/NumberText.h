#pragma once
// Locale-independent number text, both ways. Every number the system writes or reads as text
// goes through here, so a device set to a culture with a decimal comma reads and writes the
// same files as any other.
//
// Formats follow the platform conventions the system's stored files use:
//   - round-trip text: the shortest digits that read back to the same value; integral values
//     have no decimal point; E notation with a sign and at least two exponent digits when the
//     decimal exponent is below -4 or at least 15 (7 for a float): 0.1, 2, 1E+20, 1E-05;
//   - general text with 15 significant digits (7 for a float), same notation rule;
//   - infinities and NaN as Infinity, -Infinity and NaN.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NumberText {

void AppendInt(int64_t v, std::string& out);
void AppendUInt(uint64_t v, std::string& out);
void AppendRoundTrip(double v, std::string& out);
void AppendRoundTrip(float v, std::string& out);
void AppendGeneral(double v, std::string& out, int significantDigits = 15);

// Writes into buf (at least 32 bytes); returns the length.
size_t FormatRoundTrip(double v, char* buf);
size_t FormatRoundTrip(float v, char* buf);

std::string ToText(int64_t v);
std::string RoundTrip(double v);
std::string General(double v, int significantDigits = 15);

// Parsing as the platform parses a number text: ASCII white space around the number is allowed,
// so is one leading sign ("+" or "-"). Integers take digits only; doubles take digits with an
// optional "." part and exponent, or Infinity / -Infinity / NaN. Nothing when the text is not a
// number or is out of range for the type.
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<uint64_t> ParseUInt64(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

// Strict forms used by the JSON reader: the whole text, no white space, no "+".
std::optional<int64_t> ParseInt64Exact(std::string_view text);
std::optional<double> ParseDoubleExact(std::string_view text);

}  // namespace NumberText
