/*
 * Lists one directory with the kind of its entries, and reads one regular file up to a byte limit
 * along with its local modification time. Owner classes close the stream or descriptor on return,
 * after the result or errno has been taken. A listing carries its failure inside the result; a
 * file read returns 0, an errno value or a refusal code.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/tree_reading.h"

namespace quill::platform {
namespace {

// Closing the stream also closes the descriptor that dirfd lends, so that one must not be closed
// separately.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(DIR* dir) : dir_(dir) {}
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  ~DirectoryHandle() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::optional<LocalTime> localTimeOf(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return LocalTime{local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,          local.tm_min,     local.tm_sec};
}

}  // namespace

DirectoryListing listDirectory(const std::string& path) {
  DirectoryListing listing;
  DirectoryHandle dir(::opendir(path.c_str()));
  if (dir.get() == nullptr) {
    listing.failure = DirectoryListing::Failure::kOpen;
    listing.error = errno;
    return listing;
  }
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        listing.failure = DirectoryListing::Failure::kRead;
        listing.error = errno;
      }
      return listing;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry& listed = listing.entries.emplace_back();
    listed.name = name;
    struct stat status {};
    // A link is not followed, so it keeps the entry's default kind even when it points to a
    // directory. On failure the listing still holds the entries so far, this one included.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      listing.failure = DirectoryListing::Failure::kKind;
      listing.error = errno;
      return listing;
    }
    if (S_ISDIR(status.st_mode)) {
      listed.kind = EntryKind::kDirectory;
    } else if (S_ISREG(status.st_mode)) {
      listed.kind = EntryKind::kRegularFile;
    }
  }
}

int readRegularFile(const std::string& path, FileContent& content, std::uint64_t maxBytes) {
  // Opening a FIFO waits for a writer: its kind is settled first, and the
  // open does not wait on what may have been put there since.
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno;
  // A link passes here, but O_NOFOLLOW makes the open fail, so it comes back as an errno value.
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return kNotARegularFile;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return errno;
  if (::fstat(file.get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return kNotARegularFile;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // Tested before the buffer is sized, so maxBytes also bounds that allocation; a file of exactly
  // maxBytes is accepted.
  if (size > maxBytes) return kOverTheLimit;

  content.modified = localTimeOf(status.st_mtime);
  content.bytes.resize(static_cast<std::size_t>(size));
  // What was appended since the file was measured is left out; a file
  // that shrank ends where it ends now.
  std::size_t filled = 0;
  while (filled < content.bytes.size()) {
    const ssize_t got = ::read(file.get(), content.bytes.data() + filled, content.bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A file measured at 10 bytes and then cut to 6 gives 6, then 0, and bytes shrinks to 6.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.bytes.resize(filled);
  return 0;
}

}  // namespace quill::platform
