// What `quill sync` says: one line per change on standard output, each
// failure on standard error, and the summary that ends every run.
#pragma once

#include <string>
#include <string_view>

namespace quill::sync {

struct SyncCounts {
  int created = 0;
  int updated = 0;
  int dated = 0;
  int unchanged = 0;
  int removed = 0;
  int kept = 0;
  int conflicts = 0;
  int failed = 0;
};

class SyncReport {
 public:
  explicit SyncReport(bool quiet) : quiet_(quiet) {}

  // "create PATH" and the others, path relative to the directory as the
  // system writes it; shown as quillsep shows names (escaped on a
  // terminal, raw to a pipe). Each counts.
  void create(std::string_view path);
  void update(std::string_view path);
  void date(std::string_view path);
  void unchanged() { ++counts_.unchanged; }
  void remove(std::string_view path);
  void keep(std::string_view path, std::string_view why);
  void conflict(std::string_view path, std::string_view why);
  // A failure: "quill sync: " and the message on standard error, with its
  // control characters escaped; counts as failed.
  void failure(const std::string& message);

  // The summary line; gives the exit status: 1 when anything was kept as a
  // conflict or failed, 0 otherwise.
  int finish();

  const SyncCounts& counts() const { return counts_; }

 private:
  void line(std::string_view kind, std::string_view path, std::string_view why = {});

  bool quiet_;
  SyncCounts counts_;
};

// Writes "quill sync: " and the message to standard error, its control
// characters escaped, after flushing standard output so the two keep
// their order on one terminal.
void writeSyncError(const std::string& message);

}  // namespace quill::sync
