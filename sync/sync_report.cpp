/*
 * Counts each outcome as it is reported and prints it at once. The methods for changes, keeps and
 * conflicts raise their count and then go through line, which alone looks at the quiet setting;
 * failures go through writeSyncError and so appear in a quiet run too. finish belongs at the end,
 * since it turns the counts so far into the summary and exit status.
 */
#include "sync/sync_report.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/text_codec.h"

namespace quill::sync {

void writeSyncError(const std::string& message) {
  platform::flushOut();
  platform::writeErr("quill sync: " + platform::escapeControlChars(message));
  platform::writeErr(platform::kLineBreak);
}

void SyncReport::line(std::string_view kind, std::string_view path, std::string_view why) {
  // The caller has already counted, so quiet drops the line but not the total.
  if (quiet_) return;
  platform::writeOut(kind);
  platform::writeOut(" ");
  platform::writeOutShown(path);
  if (!why.empty()) {
    platform::writeOut(" (");
    platform::writeOut(why);
    platform::writeOut(")");
  }
  platform::writeOut(platform::kLineBreak);
}

void SyncReport::create(std::string_view path) {
  ++counts_.created;
  line("create", path);
}

void SyncReport::update(std::string_view path) {
  ++counts_.updated;
  line("update", path);
}

void SyncReport::date(std::string_view path) {
  ++counts_.dated;
  line("date", path);
}

void SyncReport::remove(std::string_view path) {
  ++counts_.removed;
  line("remove", path);
}

void SyncReport::keep(std::string_view path, std::string_view why) {
  ++counts_.kept;
  line("keep", path, why);
}

void SyncReport::conflict(std::string_view path, std::string_view why) {
  ++counts_.conflicts;
  line("conflict", path, why);
}

void SyncReport::failure(const std::string& message) {
  ++counts_.failed;
  writeSyncError(message);
}

int SyncReport::finish() {
  const SyncCounts& c = counts_;
  // The fixed text takes 88 characters and eight 32-bit counts at most 11 each, 176 in all, so
  // nothing is cut off.
  char summary[256];
  std::snprintf(
      summary, sizeof summary,
      "quill sync: %d created, %d updated, %d dated, %d unchanged, %d removed, %d kept, %d conflicts, "
      "%d failed",
      c.created, c.updated, c.dated, c.unchanged, c.removed, c.kept, c.conflicts, c.failed);
  platform::writeOut(summary);
  platform::writeOut(platform::kLineBreak);
  platform::flushOut();
  // Kept files alone leave the status at 0.
  return c.conflicts > 0 || c.failed > 0 ? 1 : 0;
}

}  // namespace quill::sync
