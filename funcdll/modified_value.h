// The `modified` value of a function library: local time as text.
#pragma once

#include <optional>
#include <string_view>

namespace quill::funcdll {

// Parses 'YYYY-MM-DD HH:MM:SS' ("T" may stand for the space) with an
// optional fraction of 1 to 9 digits after a ".", into days since
// 1899-12-30 00:00 with the time of day as the fraction. The date must
// exist (years 1 to 9999, February 29 only in leap years) and the time be
// at most 23:59:59. An empty text gives 0, the value for "no time".
// Gives nothing for every other text, leading or trailing blanks included.
std::optional<double> parseModifiedValue(std::string_view text) noexcept;

}  // namespace quill::funcdll
