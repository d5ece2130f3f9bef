/*
 * Builds JSON values from library texts by appending to a string byte by byte. jsonText converts
 * from the code page first and hands the result to jsonString; only when the conversion gives
 * nothing does it spell out the original bytes.
 */
#include "quill/json_text.h"

#include <optional>

#include "platform/text_codec.h"

namespace quill::cli {

std::string jsonString(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string json(1, '"');
  for (const char c : utf8) {
    // Where char is signed, a byte such as C8 is negative and would pass for a control character
    // in the test below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (byte < 0x20) {
          json += "\\u00";
          json += kDigits[byte >> 4];
          json += kDigits[byte & 0xf];
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

std::string jsonText(std::string_view codePageText) {
  if (const std::optional<std::string> utf8 = platform::toUtf8(codePageText)) return jsonString(*utf8);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string json = "{\"hex\":\"";
  for (const char c : codePageText) {
    json += kDigits[static_cast<unsigned char>(c) >> 4];
    json += kDigits[static_cast<unsigned char>(c) & 0xf];
  }
  json += "\"}";
  return json;
}

}  // namespace quill::cli
