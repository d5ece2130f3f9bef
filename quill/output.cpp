/*
 * Passes the commands' output and messages on to the platform's console functions, so that
 * separators and line breaks are chosen in one place.
 */
#include "quill/output.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/text_codec.h"

namespace quill::cli {

void writeShown(std::string_view text) { platform::writeOutShown(text); }

void writeRaw(std::string_view bytes) { platform::writeOut(bytes); }

void writeTab() { platform::writeOut("\t"); }

void endLine() { platform::writeOut(platform::kLineBreak); }

std::string decimal(int64_t value) {
  // The longest value takes 21 bytes: a sign, 19 digits and the closing zero.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  return digits;
}

void reportProblem(const std::string& message) {
  platform::writeErr("quill: " + platform::escapeControlChars(message));
  platform::writeErr(platform::kLineBreak);
}

}  // namespace quill::cli
