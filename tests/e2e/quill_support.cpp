/*
 * Starts the tools under test, repeats an extraction until its questions are answered, and turns
 * output back into values that tests can compare. The extraction loop scans each run's output for
 * the question texts and adds one scripted answer per rerun. JSON lines go through a one-pass
 * reader whose methods share a single position in the text and report bad input by exception.
 */
#include "tests/e2e/quill_support.h"

#include <filesystem>
#include <stdexcept>
#include <tuple>

#include "tests/e2e/target_platform.h"

namespace quill::e2e {
namespace {

// Both question texts are searched for in the output and also put into the scripted dialogue, so
// they must match what quillsep prints byte for byte.
constexpr const char* kOverwriteQuestion = " exists,overwrite it?[Y|N|A|all nO]";
constexpr const char* kContinueQuestion = "Continue?[Y|N]";

// The questions in the output, in order: true for an overwrite question.
std::vector<bool> questionsIn(const std::string& out) {
  std::vector<bool> questions;
  for (size_t at = 0;;) {
    const size_t overwrite = out.find(kOverwriteQuestion, at);
    const size_t again = out.find(kContinueQuestion, at);
    if (overwrite == std::string::npos && again == std::string::npos) return questions;
    // npos is the largest size_t, so a question that does not occur again loses this comparison.
    const bool isOverwrite = overwrite < again;
    questions.push_back(isOverwrite);
    at = isOverwrite ? overwrite + 1 : again + 1;
  }
}

void appendUtf8(std::string& out, unsigned value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    // Shifts bind tighter than |. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    out += static_cast<char>(0xC0 | value >> 6);
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | value >> 12);
    out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | value >> 18);
    out += static_cast<char>(0x80 | (value >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  std::map<std::string, JsonValue> object() {
    std::map<std::string, JsonValue> members;
    expect('{');
    if (peek() == '}') return ++at_, members;
    for (;;) {
      const std::string key = string();
      expect(':');
      members[key] = value();
      if (peek() == '}') break;
      expect(',');
    }
    expect('}');
    if (at_ != text_.size()) fail("text after the object");
    return members;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(why + " at " + std::to_string(at_) + " of " + text_);
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++at_;
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) fail("short \\u escape");
    const unsigned value = static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16));
    at_ += 4;
    return value;
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // Without the cast, a byte such as 0xE9 would be negative where char is signed and be taken
      // for a control character.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = text_[at_++];
      const std::string simple = "\"\\/bfnrt";
      const std::string meant = "\"\\/\b\f\n\r\t";
      if (const size_t i = simple.find(e); i != std::string::npos) {
        out += meant[i];
      } else if (e == 'u') {
        unsigned value = hex4();
        if (value >= 0xD800 && value < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
          at_ += 2;
          value = 0x10000 + ((value - 0xD800) << 10) + (hex4() - 0xDC00);
        }
        appendUtf8(out, value);
      } else {
        fail("unknown escape");
      }
    }
  }

  JsonValue value() {
    JsonValue v;
    if (peek() == '"') {
      v.kind = JsonValue::Kind::kString;
      v.bytes = string();
    } else if (text_.compare(at_, 4, "null") == 0) {
      at_ += 4;
    } else if (peek() == '{') {
      expect('{');
      if (string() != "hex") fail("an object other than {\"hex\":...}");
      expect(':');
      const std::string hex = string();
      expect('}');
      v.kind = JsonValue::Kind::kBytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        v.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    } else {
      size_t used = 0;
      v.kind = JsonValue::Kind::kNumber;
      // stoll stops at the first character that is no digit and reports the length read, so
      // "7,..." moves the position by 1.
      v.number = std::stoll(text_.substr(at_), &used);
      at_ += used;
    }
    return v;
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

const std::string& quillPath() {
  static const std::string path = targetSystem() == System::kWindows
                                      ? (std::filesystem::path(windowsBuildDir()) / "quill.exe").string()
                                      : QUILL_BIN;
  return path;
}

RunResult runQuill(const std::vector<std::string>& args, const RunOptions& options) {
  return runTargetProgram(quillPath(), args, options);
}

const char* quillVersion() { return QUILL_VERSION; }

RunResult extractAnsweringO(const std::vector<std::string>& args, const RunOptions& options,
                            const std::string& outputDir) {
  RunOptions answering = options;
  for (;;) {
    // Files left by the previous run would raise overwrite questions of their own and shift the
    // answers. A relative path is resolved against the test's working directory, not options.cwd.
    std::filesystem::remove_all(outputDir);
    RunResult run = runQuillsep(args, answering);
    const std::vector<bool> questions = questionsIn(run.out);
    if (questions.size() <= answering.dialogue.size()) return run;
    // The first question left unanswered read the end of the input.
    const bool overwrite = questions[answering.dialogue.size()];
    // One answer per pass, since it can change which questions follow. With two answers and three
    // questions, questions[2] decides what is added.
    answering.dialogue.push_back(overwrite ? Exchange{kOverwriteQuestion, "O\n"}
                                           : Exchange{kContinueQuestion, "Y\n"});
  }
}

// Compares the same four fields as the defaulted ==, so that ordering and equality agree; a new
// field has to be added here too.
bool RowContent::operator<(const RowContent& other) const {
  return std::tie(name, groupPath, modified, source) <
         std::tie(other.name, other.groupPath, other.modified, other.source);
}

RowContent contentOf(const LibraryRow& row) {
  // Follows the declaration order of RowContent; all four are strings, so a swap would still
  // compile.
  return {row.name.value_or(""), row.groupPath.value_or(""), row.modified.value_or(""),
          row.source.value_or("")};
}

std::map<std::string, JsonValue> parseJsonLine(const std::string& line) { return JsonReader(line).object(); }

std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> lines;
  const std::string_view breakText = lineBreak();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(breakText, start);
    // A last line without a break still counts, while a break at the very end adds no empty line:
    // with "\n", "a\n\nb" gives "a", "" and "b", and "a\n" just "a".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + breakText.size();
  }
  return lines;
}

}  // namespace quill::e2e
