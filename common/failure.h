// The one failure type that the tool and its component libraries raise and
// catch. It crosses library boundaries, so it is exported with default
// visibility from every module that includes this header.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "common/include/quill_api.h"

namespace quill {

// Kind names that the last-resort report prints. They are part of the
// tool's interface and stay the same from release to release.
inline constexpr const char* kLibraryFileError = "LibraryFileError";
inline constexpr const char* kConsoleError = "ConsoleError";
inline constexpr const char* kOutOfMemory = "OutOfMemory";
inline constexpr const char* kAccessViolation = "AccessViolation";
inline constexpr const char* kDivisionByZero = "DivisionByZero";
inline constexpr const char* kFileError = "FileError";
inline constexpr const char* kRuntimeError = "RuntimeError";

// What every failure carries: a kind name (a string with static storage),
// a message, and the code address at which it was raised.
class QUILL_FAILURE_API FailureInfo {
 public:
  FailureInfo(const char* kind, std::string message, const void* position) noexcept
      : kind_(kind), message_(std::move(message)), position_(position) {}
  virtual ~FailureInfo() = default;

  const char* kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  const void* position() const noexcept { return position_; }

 private:
  const char* kind_;
  std::string message_;
  const void* position_;
};

class QUILL_FAILURE_API Failure : public std::exception, public FailureInfo {
 public:
  using FailureInfo::FailureInfo;
  const char* what() const noexcept override { return message().c_str(); }
};

// Lack of memory is a std::bad_alloc, so that code which handles that keeps
// working, and a failure with a position like every other. Making one
// allocates nothing: its message fits the string's own small buffer.
class QUILL_FAILURE_API OutOfMemory : public std::bad_alloc, public FailureInfo {
 public:
  explicit OutOfMemory(const void* position) noexcept
      : FailureInfo(kOutOfMemory, std::string("Out of memory"), position) {}
  const char* what() const noexcept override { return kOutOfMemory; }
};

// Raise a Failure positioned at the caller of raiseFailure.
[[noreturn]] void raiseFailure(const char* kind, std::string message);

// Raise OutOfMemory positioned at the caller of raiseOutOfMemory, for code
// that finds itself without memory (a failed malloc, a size that cannot be
// had).
[[noreturn]] void raiseOutOfMemory();

// The readable type name of the exception being handled, for one that is no
// Failure ("std::length_error"); "UnknownException" when none is.
std::string currentExceptionTypeName();

// "Cannot <what> "<path>": <system reason>" from a system error code
// (errno on POSIX systems, GetLastError on Windows).
std::string describeSystemError(const std::string& what, const std::string& path, int error);

}  // namespace quill
