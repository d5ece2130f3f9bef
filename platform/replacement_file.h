// Output that is never seen half-written: a new file beside its target,
// in the same directory, that takes the target's place in one step only
// once it is complete. One implementation file per platform. Paths are
// 8-bit text in the code page; error codes are the system's (errno on
// POSIX systems, GetLastError on Windows), 0 for success.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::platform {

// The new file for one target. Whatever of it has not taken the target's
// place is removed when the object goes.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { discard(); }

  // Makes the new, empty file for target (not empty) and keeps it open
  // for writing. Its name is the tool's own, fixed for each target:
  // target's with ".quill-partial" after it (temporaryNameFor), so that it
  // is recognisable beside its target and one that an interrupted run left
  // is removed by the next run that writes that target, before the file is
  // made new (a file of that name is never written into). Where target's
  // last level leaves no room for the suffix (on Windows also where the
  // whole path would reach MAX_PATH), a short hidden name in the same
  // directory, made of target's extension and the suffix
  // (".stm.quill-partial"), so that a name that fits as a target never
  // fails here. On POSIX systems the file gets mode 0666 less the umask, as
  // any new file; on Windows no one else may open it while it is open. The
  // file is removed if the process is interrupted (interrupt_cleanup.h)
  // until it has taken the target's place.
  int create(const std::string& target);

  // The name of the new file, empty before create.
  const std::string& path() const { return path_; }

  // Writes the pieces, one after the other, repeating short writes.
  int write(const std::vector<std::string_view>& pieces);
  // Sets the open file's last-write time from a packed MS-DOS date and
  // time, as OutputFile::setModificationTime does; ignores failures, and 0
  // changes nothing. A file dated so never shows at its target undated.
  void setModificationTime(uint32_t dosDateTime) noexcept;
  // Closes the file, which keeps its name, so that another component can
  // open it by that name and write it.
  int close();
  // Stores the file's data on the disk (reopening it by name when it is
  // closed), so that the move below never points to data still in flight.
  int sync();
  // Closes the file if it is open and moves it over the target. With
  // replace, a file standing at the target is replaced; without, anything
  // standing there makes the move fail (the move itself checks, so no
  // other file can slip in between). A directory is never replaced. Where
  // the new file's name no longer holds the file made (another run writing
  // the same target removed and made it anew), EBUSY, and nothing moves. On
  // Windows the move returns once it is on the disk. On failure the new
  // file is still there, to be discarded.
  int moveIntoPlace(bool replace);

  // Removes the new file unless it has taken the target's place or its
  // name holds another run's file by now; failures are ignored.
  void discard() noexcept;

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::string target_;
  std::string path_;
  std::intptr_t handle_ = kNoHandle;  // a descriptor, or a Windows HANDLE
  bool moved_ = false;
  int cleanupSlot_ = -1;  // removeIfInterrupted's, while the file has a name of its own
  // The file's identity where the system gives one (POSIX: device and
  // inode), so that a name that another run has taken over since is never
  // moved into place or removed.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// The name of the new file that stands beside target while target is
// written (see ReplacementFile::create).
std::string temporaryNameFor(const std::string& target);

// Writes the pieces, one after the other, as the whole new content of
// target, through a new file beside it: target then shows either its old
// content or all of the new, and nothing of the new file is left after a
// failure. replace and the directory at target as moveIntoPlace has them.
// On POSIX systems an unnamed file in the target's directory (O_TMPFILE)
// is linked into place where the file system has them, which changes the
// directory only once (replacing a file takes temporaryNameFor(target) for
// the moment between the link and the rename); elsewhere, and on Windows,
// a ReplacementFile. Either way a file that an interrupted run left at
// temporaryNameFor(target) is gone once target is written. Where target
// was free, the leftover is looked for before it is removed: a caller
// that looked at that name ahead, on another thread, spares this one the
// search of the directory.
int writeFileWhole(const std::string& target, const std::vector<std::string_view>& pieces, bool replace,
                   uint32_t dosDateTime = 0);

}  // namespace quill::platform
