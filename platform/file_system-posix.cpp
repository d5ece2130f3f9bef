#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "common/failure.h"
#include "platform/file_system.h"

namespace quill::platform {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The point in time of a packed MS-DOS date and time, taken as local time
// with daylight saving as the zone has it then. Nothing for 0, which names
// no date, or a local time that does not exist.
std::optional<std::time_t> dosDateTimeToPoint(uint32_t packed) noexcept {
  if (packed == 0) return std::nullopt;
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFF;
  std::tm fields{};
  fields.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
  fields.tm_mon = static_cast<int>(date >> 5 & 15) - 1;
  fields.tm_mday = static_cast<int>(date & 31);
  fields.tm_hour = static_cast<int>(time >> 11);
  fields.tm_min = static_cast<int>(time >> 5 & 63);
  fields.tm_sec = static_cast<int>((time & 31) * 2);
  fields.tm_isdst = -1;
  const std::time_t point = std::mktime(&fields);
  if (point == static_cast<std::time_t>(-1)) return std::nullopt;
  return point;
}

[[noreturn]] void raiseFileError(const char* what, const std::string& path, int error) {
  raiseFailure(kFileError, describeSystemError(what, path, error));
}

// Opens the file at the path for reading and writing, made when missing.
// Whatever stands there is opened only to be refused if it is no regular
// file: a device or a FIFO must not make the open wait or take a terminal.
// For a regular file the two flags change nothing. Gives the descriptor
// and the file's length.
int openRegularFile(const std::string& path, off_t* size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) raiseFileError("create", path, errno);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    const bool regular = S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) raiseFailure(kFileError, "Cannot create \"" + path + "\": not a regular file");
    raiseFileError("create", path, error);
  }
  *size = info.st_size;
  return fd;
}

// True when the open file holds exactly the content's bytes, no more and no
// fewer. A read that fails counts as a difference.
bool holdsExactly(int fd, off_t size, std::string_view content) {
  if (size != static_cast<off_t>(content.size())) return false;
  char buffer[16384];
  off_t offset = 0;
  while (!content.empty()) {
    const size_t want = content.size() < sizeof buffer ? content.size() : sizeof buffer;
    const ssize_t n = ::pread(fd, buffer, want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(buffer, content.data(), static_cast<size_t>(n)) != 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

// Cuts the open file to length zero right after the open, before anything
// new is written: a run that ends half-way through the write leaves a
// beginning of the new text, never new bytes in front of old ones. Gives
// true when there was content to cut.
bool cutAtOnce(int fd, off_t size, const std::string& path) {
  if (size == 0) return false;
  if (::ftruncate(fd, 0) != 0) raiseFileError("create", path, errno);
  return true;
}

}  // namespace

DirectoryStatus makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return DirectoryStatus::kMade;
  if (errno == ENOENT) return DirectoryStatus::kParentMissing;
  // EEXIST covers a directory, a link to one, and anything else standing
  // there; only the first two count.
  if (errno == EEXIST && isDirectory(path)) return DirectoryStatus::kExisted;
  return DirectoryStatus::kFailed;
}

bool isRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

OutputFile::~OutputFile() { closeQuietly(); }

void OutputFile::closeQuietly() noexcept {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

bool OutputFile::createNew(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    raiseFileError("create", path, errno);
  }
  handle_ = fd;
  path_ = path;
  return true;
}

void OutputFile::createOrTruncate(const std::string& path) {
  off_t size = 0;
  handle_ = openRegularFile(path, &size);
  path_ = path;
  cutToNothing_ = cutAtOnce(static_cast<int>(handle_), size, path);
}

bool OutputFile::openForReplacing(const std::string& path, std::string_view content) {
  off_t size = 0;
  handle_ = openRegularFile(path, &size);
  path_ = path;
  if (holdsExactly(static_cast<int>(handle_), size, content)) return true;
  cutToNothing_ = cutAtOnce(static_cast<int>(handle_), size, path);
  return false;
}

void OutputFile::writeContent(std::string_view bytes) {
  // ext4 pushes a file that was cut to nothing and written again to the
  // disk when it is closed, at once, unless its blocks were allocated
  // before the write: with that flush, rewriting an extracted tree took
  // ten times as long as writing it. The blocks are reserved beyond the
  // end of the file, whose length still grows only with what is written.
  if (cutToNothing_ && !bytes.empty())
    ::fallocate(static_cast<int>(handle_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) raiseFileError("write", path_, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void OutputFile::setModificationTime(uint32_t dosDateTime) noexcept {
  const std::optional<std::time_t> when = dosDateTimeToPoint(dosDateTime);
  if (!when) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {*when, 0}};
  ::futimens(static_cast<int>(handle_), times);
}

void OutputFile::close() {
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  if (::close(fd) != 0 && errno != EINTR) raiseFileError("close", path_, errno);
}

bool setModificationTime(const std::string& path, uint32_t dosDateTime) noexcept {
  const std::optional<std::time_t> when = dosDateTimeToPoint(dosDateTime);
  if (!when) return false;
  // One call on the path does what opening the file, setting its time and
  // closing it again would do.
  const timespec times[2] = {{0, UTIME_OMIT}, {*when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::optional<int64_t> modificationTimeOf(uint32_t dosDateTime) noexcept {
  const std::optional<std::time_t> when = dosDateTimeToPoint(dosDateTime);
  if (!when) return std::nullopt;
  return static_cast<int64_t>(*when) * 1000000000;
}

}  // namespace quill::platform
