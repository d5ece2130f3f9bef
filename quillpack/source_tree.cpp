#include "source_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "failure.h"

namespace quill::pack {
namespace {

constexpr std::string_view kExtension = ".qef";

bool endsWithExtension(std::string_view name) {
  return name.size() >= kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension;
}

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

// Adds the files of one directory (relativeDir below sourceDir) to files
// and its sub-directories to pending.
void listDirectory(const std::string& sourceDir, const std::string& relativeDir,
                   std::vector<SourceFile>& files, std::vector<std::string>& pending) {
  const std::string path = relativeDir.empty() ? sourceDir : joinPath(sourceDir, relativeDir);
  DirectoryHandle dir(::opendir(path.c_str()));
  if (dir.get() == nullptr) {
    const int error = errno;
    raiseFailure(
        kFileError,
        describeSystemError(relativeDir.empty() ? "open source directory" : "read directory", path, error));
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) raiseFailure(kFileError, describeSystemError("read directory", path, errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string relativePath =
        relativeDir.empty() ? std::string(name) : relativeDir + "/" + std::string(name);
    struct stat status {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      raiseFailure(kFileError, describeSystemError("read", joinPath(sourceDir, relativePath), errno));
    }
    if (S_ISDIR(status.st_mode)) {
      pending.push_back(relativePath);
    } else if (S_ISREG(status.st_mode) && endsWithExtension(name)) {
      files.push_back(
          {relativePath, relativeDir, std::string(name.substr(0, name.size() - kExtension.size()))});
    }
  }
}

}  // namespace

std::string joinPath(const std::string& dir, const std::string& relativePath) {
  if (!dir.empty() && dir.back() == '/') return dir + relativePath;
  return dir + "/" + relativePath;
}

std::vector<SourceFile> listSourceFiles(const std::string& sourceDir) {
  std::vector<SourceFile> files;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string relativeDir = std::move(pending.back());
    pending.pop_back();
    listDirectory(sourceDir, relativeDir, files, pending);
  }
  // std::string compares as unsigned bytes.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.relativePath < b.relativePath; });
  return files;
}

SourceContent readSourceFile(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) raiseFailure(kFileError, describeSystemError("read", path, errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) raiseFailure(kFileError, describeSystemError("read", path, errno));
  if (!S_ISREG(status.st_mode)) raiseFailure(kFileError, describeSystemError("read", path, EINVAL));

  SourceContent content;
  content.modified = status.st_mtime;
  content.bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  for (;;) {
    // A file that grew since fstat is read to its end all the same.
    if (filled == content.bytes.size()) content.bytes.resize(filled + 4096);
    const ssize_t got = ::read(file.get(), content.bytes.data() + filled, content.bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseFailure(kFileError, describeSystemError("read", path, errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.bytes.resize(filled);
  return content;
}

}  // namespace quill::pack
