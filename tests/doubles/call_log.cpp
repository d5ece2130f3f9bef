#include "call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "failure.h"

namespace quill::test {
namespace {

void appendEscaped(std::string& out, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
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
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) abortLog(path, errno);
  const std::string text = line + "\n";
  // One write with O_APPEND: the line lands whole at the end.
  const ssize_t written = write(fd, text.data(), text.size());
  const int writeError = errno;
  if (written != static_cast<ssize_t>(text.size())) abortLog(path, written < 0 ? writeError : EIO);
  if (close(fd) != 0) abortLog(path, errno);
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

}  // namespace quill::test
