// Texts of a library in JSON. The library holds 8-bit text in the code
// page; JSON holds UTF-8. A text that converts is a JSON string. One that
// does not (some of its bytes form no character of the code page) is
// written losslessly as an object holding its bytes in hexadecimal:
// {"hex":"c8a5ff"}, two lower-case digits a byte, in order.
#pragma once

#include <string>
#include <string_view>

namespace quill::cli {

// A UTF-8 text as a JSON string: quotes, "\" and "\"", the control
// characters as \b \f \n \r \t or \u00XX, every other character as it is.
std::string jsonString(std::string_view utf8);

// A text of the code page as a JSON value, by the rule above.
std::string jsonText(std::string_view codePageText);

}  // namespace quill::cli
