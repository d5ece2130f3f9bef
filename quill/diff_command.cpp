// quill diff: DIR against the tree quillsep would write into an empty
// directory, file by file, seen from the library.
#include <algorithm>
#include <map>

#include "file_dates/stamp_file_time.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "quill/command.h"
#include "quill/extraction_plan.h"
#include "quill/output.h"
#include "quill/patch_text.h"
#include "quillpack/source_tree.h"

namespace quill::cli {
namespace {

// One difference. A side without a value means that the file does not exist there: M has both
// sides, D only the library's, A only the tree's. C, X and T lines carry neither and get no patch.
struct StatusLine {
  std::string path;
  char status;
  std::string extra;                   // the third field of C and X lines
  std::optional<std::string> library;  // for the patch: the sides of M, D and A
  std::optional<std::string> tree;
};

// The path is kept as the directory spells it, since the map's key may be spelled differently.
struct TreeFile {
  std::string path;
  bool claimed = false;  // a selected function writes it
};

// The ".qef" files below dir, by their keys; none when nothing is there.
std::map<std::string, TreeFile> listTree(const std::string& dir) {
  std::map<std::string, TreeFile> files;
  // A directory that does not exist is compared as an empty one, not refused.
  if (!platform::pathExists(dir)) return files;
  for (const pack::SourceFile& file : pack::listSourceFiles(dir))
    files[pathKey(file.relativePath, runningSystem())] = TreeFile{file.relativePath};
  return files;
}

// The time quillsep gives a file, as local civil time; nothing for a
// stamp that it leaves undated.
std::optional<platform::LocalTime> expectedDate(double timeStamp) {
  const uint32_t packed = packDosDateTime(timeStamp);
  if (packed == 0) return std::nullopt;
  // The packed form is the DOS one: from the top 7 bits for the years since 1980, 4 for the month,
  // 5 for the day, 5 for the hour, 6 for the minute and 5 for half the seconds. So 0x5A6F63C5 is
  // 2025-03-15 12:30:10, its last 5 bits holding 5.
  return platform::LocalTime{static_cast<long long>((packed >> 25) + 1980),
                             static_cast<int>(packed >> 21 & 15),
                             static_cast<int>(packed >> 16 & 31),
                             static_cast<int>(packed >> 11 & 31),
                             static_cast<int>(packed >> 5 & 63),
                             static_cast<int>((packed & 31) * 2)};
}

// Compares to the exact second. The expected time always has even seconds, so a file dated
// 12:30:11 does not match 12:30:10.
bool sameTime(const platform::LocalTime& a, const platform::LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// The "flat" option is not kept here because it only shapes the plan, which is made before the
// comparison.
struct DiffOptions {
  std::string dir;
  bool dates;
};

// The line for the one function that writes a path, if any.
std::optional<StatusLine> compareFile(const PlannedFile& file, TreeFile* existing,
                                      const DiffOptions& options) {
  const std::string written(file.function->written);
  if (existing == nullptr) return StatusLine{file.path, 'D', "", written, std::nullopt};
  // Claimed before the bytes are compared, so that a file that differs gives an M line and not an
  // A line as well.
  existing->claimed = true;
  const platform::FileContent content = pack::readSourceFile(platform::joinPath(options.dir, existing->path));
  if (content.bytes != written) return StatusLine{existing->path, 'M', "", written, content.bytes};
  // The time is looked at only when the bytes agree, so a file gives at most one line.
  if (!options.dates) return std::nullopt;
  const std::optional<platform::LocalTime> expected = expectedDate(file.function->entry->timeStamp);
  // A stamp that leaves the file undated sets no expectation and gives no line. If a date is
  // expected but the file has no local time, that counts as a difference.
  if (!expected || (content.modified && sameTime(*content.modified, *expected))) return std::nullopt;
  return StatusLine{existing->path, 'T', "", std::nullopt, std::nullopt};
}

// Sorts the plan into refused paths and groups that share a key, matches each group with the tree,
// then reports the files of the tree that nothing claimed.
std::vector<StatusLine> compareTree(const std::vector<PlannedFile>& plan, const DiffOptions& options) {
  std::map<std::string, TreeFile> tree = listTree(options.dir);
  std::vector<StatusLine> lines;
  std::map<std::string, std::vector<const PlannedFile*>> byKey;
  for (const PlannedFile& file : plan) {
    // A refused entry is shown by its composed path and claims nothing in the tree.
    if (!file.refusal.empty()) {
      lines.push_back({file.composed, 'X', file.refusal, std::nullopt, std::nullopt});
    } else {
      // Plan and tree use the same key function with the same system, so paths that count as one
      // file there meet in one group.
      byKey[pathKey(file.path, runningSystem())].push_back(&file);
    }
  }
  for (const auto& [key, files] : byKey) {
    const auto found = tree.find(key);
    TreeFile* existing = found == tree.end() ? nullptr : &found->second;
    if (files.size() == 1) {
      if (std::optional<StatusLine> line = compareFile(*files.front(), existing, options))
        lines.push_back(*line);
      continue;
    }
    // For functions at positions 3 and 7 this becomes "3,7", the extra field of the C line.
    std::string positions;
    for (const PlannedFile* file : files)
      positions += (positions.empty() ? "" : ",") + decimal(file->function->position);
    // The file's bytes are not compared when several functions write it, but it must be claimed or
    // it would get an A line too.
    if (existing != nullptr) existing->claimed = true;
    lines.push_back({files.front()->path, 'C', positions, std::nullopt, std::nullopt});
  }
  // Must come after the loop over the groups, since only then are all the claims made.
  for (const auto& [key, file] : tree) {
    if (!file.claimed) {
      const std::string bytes = pack::readSourceFile(platform::joinPath(options.dir, file.path)).bytes;
      lines.push_back({file.path, 'A', "", std::nullopt, bytes});
    }
  }
  // The lines were gathered by kind and by key; this puts them in byte order of the paths shown.
  // Lines with equal paths keep the order in which they were added.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StatusLine& a, const StatusLine& b) { return a.path < b.path; });
  return lines;
}

// git's patches name paths with "/" on every system.
std::string withSlashes(std::string path) {
  // Where "/" is the separator, a backslash is an ordinary character of a name and stays.
  if (platform::kPathSeparator != '/') std::replace(path.begin(), path.end(), platform::kPathSeparator, '/');
  return path;
}

void writeLines(const std::vector<StatusLine>& lines, bool patch) {
  for (const StatusLine& line : lines) {
    writeRaw(std::string_view(&line.status, 1));
    writeTab();
    writeShown(line.path);
    if (!line.extra.empty()) {
      writeTab();
      writeShown(line.extra);
    }
    endLine();
  }
  if (!patch) return;
  // A second pass, so that the whole status list stands before the first patch.
  for (const StatusLine& line : lines) {
    if (line.status == 'M' || line.status == 'D' || line.status == 'A')
      writeRaw(fileDiff(withSlashes(line.path), line.library, line.tree));
  }
}

int runDiff(const ParsedArguments& args) {
  const Library library(args.operands[0]);
  const std::vector<const Function*> selected =
      selectFunctions(library, args.operands.size() > 2 ? args.operands[2] : std::string());
  const DiffOptions options{args.operands[1], args.has("dates")};
  const std::vector<StatusLine> lines =
      compareTree(planExtraction(selected, options.dir, !args.has("flat")), options);
  // With --quiet the comparison still runs in full and the status is the same; --patch then writes
  // nothing either.
  if (!args.has("quiet")) writeLines(lines, args.has("patch"));
  return lines.empty() ? kExitSame : kExitFound;
}

}  // namespace

// The operand counts let runDiff read LIBRARY and DIR unchecked, leaving only PATTERN to test for.
// The long names in the option list must match those that runDiff asks for.
const Command& diffCommand() {
  static const Command command{
      "diff",
      "diff [--flat] [--dates] [--patch] [-q|--quiet] LIBRARY DIR [PATTERN]",
      "Compare DIR with the tree quillsep LIBRARY DIR PATTERN /d writes into an empty\n"
      "directory, \".qef\" files only: one line STATUS<TAB>path a difference, in path order.\n"
      "  M  the file's bytes differ from the function's\n"
      "  A  a file no selected function writes\n"
      "  D  a selected function whose file is missing\n"
      "  C  two or more functions write this path (their positions follow)\n"
      "  X  a path quillsep refuses or this system cannot make (the reason follows)\n"
      "  T  the bytes agree, the modification time is not the one quillsep sets\n"
      "\n"
      "  --flat      compare with a run without \"d\" (no group directories)\n"
      "  --dates     also compare modification times (status T)\n"
      "  --patch     add a unified diff that git apply applies (library a, tree b)\n"
      "  -q, --quiet write nothing; the exit status tells\n"
      "Exit status: 0 no difference, 1 differences, 2 trouble.",
      {{"flat", '\0', false}, {"dates", '\0', false}, {"patch", '\0', false}, {"quiet", 'q', false}},
      2,
      3,
      runDiff};
  return command;
}

}  // namespace quill::cli
