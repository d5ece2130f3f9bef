/*
 * Appends text lines to a log file, escapes text arguments for them, and turns environment
 * variables into raises or hardware faults. The variables are read anew on each call, so a test
 * can switch them between two calls of one process. Escaping line breaks keeps a logged text on
 * one line, so a reader can split the log by lines. Failing to open, write or close the log leads
 * to abortLog, which never returns.
 */
#include "tests/doubles/call_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/failure.h"
#include "tests/doubles/hardware_fault.h"

namespace quill::test {
namespace {

void appendEscaped(std::string& out, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test below 0x20 and be
    // escaped instead of kept.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
  }
}

[[noreturn]] void abortLog(const char* path, int error) {
  std::fprintf(stderr, "test double: cannot append to call log \"%s\": %s\n", path, std::strerror(error));
  std::abort();
}

}  // namespace

void logCall(const std::string& line) {
  const char* path = std::getenv("QUILL_CALL_LOG");
  if (path == nullptr || *path == '\0') return;
  // Opened to append for every line, in binary so that the line breaks are
  // the same on every system: the line lands whole at the end.
  std::FILE* log = std::fopen(path, "ab");
  if (log == nullptr) abortLog(path, errno);
  const std::string text = line + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), log) == text.size();
  // Saved before fclose, which can overwrite errno. The file is closed even after a failed write,
  // and buffered bytes may reach it only then, so that result counts too.
  const int writeError = errno;
  if (std::fclose(log) != 0 || !written) abortLog(path, written ? errno : writeError);
}

std::string quotedText(const char* bytes, size_t length) {
  if (bytes == nullptr) return "null";
  std::string out = "\"";
  appendEscaped(out, bytes, length);
  out += '"';
  return out;
}

std::string quotedText(const char* text) {
  return text == nullptr ? "null" : quotedText(text, std::strlen(text));
}

std::string plainText(const char* text) {
  if (text == nullptr) return "null";
  std::string out;
  appendEscaped(out, text, std::strlen(text));
  return out;
}

bool raiseRequested(const char* operation) {
  const char* requested = std::getenv("QUILL_DOUBLE_RAISE");
  return requested != nullptr && std::strcmp(requested, operation) == 0;
}

void raiseIfRequested(const char* operation) {
  if (raiseRequested(operation)) {
    raiseFailure(kRuntimeError, std::string(operation) + ": failure raised on request of QUILL_DOUBLE_RAISE");
  }
}

void faultIfRequested(const char* operation) {
  const char* requested = std::getenv("QUILL_DOUBLE_FAULT");
  if (requested == nullptr) return;
  const size_t length = std::strlen(operation);
  // The colon test keeps an operation from matching a longer name that starts with it. For
  // "GetGlobalL:divide" the length is 10 and how starts at index 11.
  if (std::strncmp(requested, operation, length) != 0 || requested[length] != ':') return;
  const char* how = requested + length + 1;
  if (std::strcmp(how, "access") == 0) writeThroughNull();
  if (std::strcmp(how, "divide") == 0) divideByZero();
}

}  // namespace quill::test
