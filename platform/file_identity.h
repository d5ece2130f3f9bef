// Telling apart what stands at a path, and how many threads may run: what
// the writing ahead (driver/write_ahead.h) asks of the system, behind one
// small interface with one implementation file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quill::platform {

// Which file or directory a name leads to: two names that lead to the same
// one (a link, names that differ only in case where the file system ignores
// case, a short name on Windows) give equal identities.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    return static_cast<std::size_t>(id.index * 0x9E3779B97F4A7C15u ^ id.volume);
  }
};

// The identity of the file or directory at the path, following links;
// nothing when nothing stands there or it cannot be looked at. On Windows
// the look opens it with no access to its content, which no share mode
// refuses.
std::optional<FileIdentity> identityOf(const std::string& path) noexcept;

// How many processors this process may run on (at least 1).
int usableProcessorCount() noexcept;

}  // namespace quill::platform
