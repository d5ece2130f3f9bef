/*
 * Works out, without writing a file, which selected functions would change or go missing on the
 * way out to a directory and back into a library. Each function is checked for zero bytes and its
 * date; then its path is resolved into levels, claimed against the paths of earlier functions, and
 * turned back into a name and group path to compare. The claimed paths carry over from one
 * function to the next, so the order of the visits decides who wins a collision. The numbering is
 * judged last, once it is known which functions survive.
 */
#include "quill/round_trip.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/look_alikes.h"
#include "composition/target_path.h"
#include "file_dates/stamp_file_time.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"
#include "quill/output.h"
#include "quillpack/group_path.h"

namespace quill::cli {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// 'YYYY-MM-DD HH:MM:SS' of the date quillsep gives the file, which
// quillpack reads back; nothing when quillsep leaves the file undated.
std::optional<std::string> dateThatComesBack(double timeStamp) {
  const uint32_t packed = packDosDateTime(timeStamp);
  if (packed == 0) return std::nullopt;
  char text[32];
  // From the top bit down: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of
  // minutes, 5 of seconds halved. A year field of 44 prints 2024 and a seconds field of 14 prints
  // 28. The shifts bind tighter than "&", so only the year needs parentheses, for its sum.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", (packed >> 25) + 1980, packed >> 21 & 15,
                packed >> 16 & 31, packed >> 11 & 31, packed >> 5 & 63, (packed & 31) * 2);
  return std::string(text);
}

bool holdsLookAlike(std::string_view groupPath) {
  for (const wchar_t c : platform::toWide(groupPath)) {
    for (const LookAlike& row : kLookAlikes)
      if (c == row.lookAlike) return true;
  }
  return false;
}

// An empty path gives one empty group, not none, and "A;;B" gives "A", "" and "B";
// checkNameAndGroup allows for the first and reports the second.
std::vector<std::string> groupsOf(std::string_view groupPath) {
  std::vector<std::string> groups(1);
  for (const char c : groupPath) {
    if (c == ';') {
      groups.emplace_back();
    } else {
      groups.back() += c;
    }
  }
  return groups;
}

// Joins the first `count` levels only, so that callers can ask for a file's parent directories; 0
// gives an empty path, and `count` must not exceed the number of levels.
std::string joined(const std::vector<std::string>& levels, size_t count, char separator) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += (i == 0 ? "" : std::string(1, separator)) + levels[i];
  return path;
}

class RoundTrip {
 public:
  explicit RoundTrip(TargetSystem system) : system_(system) {}

  // A function that is refused or collides has no file to come back from, so it gets no finding on
  // its name or group, but those on zero bytes and time stay.
  void visit(const Function& f) {
    checkZeroBytes(f);
    checkTime(f);
    std::vector<std::string> levels;
    if (!resolve(f, levels)) return;
    if (collides(f, levels)) return;
    checkNameAndGroup(f, levels);
  }

  // The finding on the numbering, last.
  std::vector<Finding> finish() {
    // Sorts by path, then compares each position with its rank. If position 2 was refused and 1
    // and 3 survive in that order, 3 stands where 2 is due, and one finding covers the whole
    // library.
    std::sort(survivors_.begin(), survivors_.end());
    for (size_t i = 0; i < survivors_.size(); ++i) {
      if (survivors_[i].second != static_cast<int64_t>(i + 1)) {
        findings_.push_back({std::nullopt, "positions", "", "",
                             "packing numbers the functions 1 to " +
                                 decimal(static_cast<int64_t>(survivors_.size())) + " in path order"});
        break;
      }
    }
    // Moves the findings out, so the object is spent after this call.
    return std::move(findings_);
  }

 private:
  void add(const Function& f, const char* kind, std::string whatHappens) {
    findings_.push_back(
        {f.position, kind, std::string(f.groupPath), std::string(f.name), std::move(whatHappens)});
  }

  void checkZeroBytes(const Function& f) {
    if (f.storedSource.size() > f.written.size())
      add(f, "zero",
          "the source ends at its zero byte: " + decimal(static_cast<int64_t>(f.written.size())) + " of " +
              decimal(static_cast<int64_t>(f.storedSource.size())) + " bytes come back");
    if (f.storedName.size() > f.name.size()) add(f, "zero", "the name ends at its zero byte");
    if (f.storedGroupPath.size() > f.groupPath.size()) add(f, "zero", "the group path ends at its zero byte");
  }

  void checkTime(const Function& f) {
    const std::optional<std::string> back = dateThatComesBack(f.entry->timeStamp);
    if (!back) {
      // Tells a row without a time from one whose time does not fit a file date; both come back
      // undated, but the message differs.
      const bool none = !f.modified || f.modified->empty();
      add(f, "undated",
          std::string(none ? "no time stamp" : "a time stamp no file date can hold") +
              ": left undated, it comes back as the time of the extraction");
    } else if (!f.modified || *f.modified != *back) {
      // The packed seconds are doubled on the way back, so a row with an odd second can never
      // match.
      add(f, "time", "rounded to two seconds: comes back as " + *back);
    }
  }

  // The levels of the function's file below the directory, as the file
  // system resolves them; false, with the finding, when quillsep cannot
  // write it there.
  bool resolve(const Function& f, std::vector<std::string>& levels) {
    // The extension is added before the split, so the last level is never empty, "." or "..": a
    // name of ".." becomes "...qef". Hence `levels` holds at least the file when this returns
    // true, which checkNameAndGroup relies on.
    const std::string composed = subDirParts_.subDirPartOf(f.groupPath) + std::string(f.name) + ".qef";
    const std::vector<std::string> raw = splitLevels(composed);
    for (size_t i = 0; i < raw.size(); ++i) {
      const std::string& level = raw[i];
      if (level.empty() || level == ".") continue;
      if (level == "..") {
        if (levels.empty()) {
          add(f, "refused", "the path leaves the directory: quillsep does not write it");
          return false;
        }
        // "A/../f.qef" pushes "A", drops it here and ends as "f.qef" alone.
        levels.pop_back();
        continue;
      }
      // Judged before the level is pushed, so a directory that a later ".." would undo still
      // refuses the function.
      const std::string refusal = levelRefusal(level, i + 1 == raw.size(), system_);
      if (!refusal.empty()) {
        add(f, "refused", quoted(level) + " is " + refusal + ": " + systemName(system_) + " cannot make it");
        return false;
      }
      levels.push_back(level);
    }
    if (system_ == TargetSystem::kWindows && f.name.find('/') != std::string_view::npos) {
      // quillsep makes the directories up to the last backslash only;
      // Windows reads the "/" as one more level, which nobody makes.
      add(f, "refused",
          "Windows reads the \"/\" in the name as a directory that quillsep does not make: "
          "it is not written");
      return false;
    }
    return true;
  }

  // True, with the finding, when an earlier function's file or directory
  // already stands where this one's file or directories go; otherwise the
  // path is taken.
  bool collides(const Function& f, const std::vector<std::string>& levels) {
    // The key uses a backslash on both systems. It is compared only with other keys made here, and
    // no level holds a separator, so different levels cannot run together into one key.
    const std::string key = pathKey(joined(levels, levels.size(), '\\'), system_);
    std::string clash;
    if (const auto file = files_.find(key); file != files_.end()) {
      clash = "position " + decimal(file->second) + " writes the same file first: this one is not written";
    } else if (const auto dir = dirs_.find(key); dir != dirs_.end()) {
      clash = "a directory of position " + decimal(dir->second) + " stands at its path: it is not written";
    }
    // For the levels A, B and f.qef this looks up "A" and "A\B", the directories the file needs,
    // and stops at the first clash.
    for (size_t depth = 1; clash.empty() && depth < levels.size(); ++depth) {
      if (const auto file = files_.find(pathKey(joined(levels, depth, '\\'), system_)); file != files_.end())
        clash = "the file of position " + decimal(file->second) +
                " stands where its directory goes: it is not written";
    }
    if (!clash.empty()) {
      add(f, "collision", clash);
      return true;
    }
    // Recorded only after every check has passed, so a function that is not written does not block
    // later ones.
    files_[key] = f.position;
    // emplace leaves an entry that is already there, so the first position to need a directory
    // stays the one named in messages.
    for (size_t depth = 1; depth < levels.size(); ++depth)
      dirs_.emplace(pathKey(joined(levels, depth, '\\'), system_), f.position);
    survivors_.emplace_back(joined(levels, levels.size(), platform::kPathSeparator), f.position);
    return false;
  }

  // The name and group path quillpack makes of the file, against the row's.
  void checkNameAndGroup(const Function& f, const std::vector<std::string>& levels) {
    const std::string& file = levels.back();
    // Drops the ".qef" that resolve put there.
    const std::string name = file.substr(0, file.size() - 4);
    // Needs the running platform's separator, whichever system is being judged, because
    // groupPathFromDirectory turns just that one into ";".
    const std::string groupPath =
        pack::groupPathFromDirectory(joined(levels, levels.size() - 1, platform::kPathSeparator));
    if (name == f.name && groupPath == f.groupPath) return;
    const std::string back = "comes back as " + quoted(name) + " in group " + quoted(groupPath);
    // Lets the last line of this method see whether a cause was found here; earlier findings, on
    // the time for instance, must not count.
    const size_t before = findings_.size();
    if (splitLevels(f.name).size() > 1) add(f, "separator", "the name holds a directory separator: " + back);
    const std::vector<std::string> groups = groupsOf(f.groupPath);
    bool empty = false, dots = false, separator = false;
    for (const std::string& group : groups) {
      empty = empty || group.empty();
      dots = dots || group == "." || group == "..";
      separator = separator || splitLevels(group).size() > 1;
    }
    if (separator) add(f, "separator", "a group holds a directory separator: " + back);
    // An empty group path also splits into one empty group, but that is simply no group, so it is
    // left out.
    if (!f.groupPath.empty() && empty) add(f, "empty-group", "the group path has empty groups: " + back);
    if (dots) add(f, "dot-group", "a group is \".\" or \"..\", which the file system resolves: " + back);
    if (holdsLookAlike(f.groupPath)) add(f, "look-alike", "a group holds a look-alike itself: " + back);
    if (findings_.size() == before) add(f, "code-page", "a character the code page cannot hold: " + back);
  }

  TargetSystem system_;
  SubDirPartMaker subDirParts_;
  std::map<std::string, int64_t> files_;                    // by key: the position that writes it
  std::map<std::string, int64_t> dirs_;                     // by key: the first position that needs it
  std::vector<std::pair<std::string, int64_t>> survivors_;  // relative path, position
  std::vector<Finding> findings_;
};

}  // namespace

// Visits in the order given and dereferences each pointer, so none may be null.
std::vector<Finding> findRoundTripLosses(const std::vector<const Function*>& selected, TargetSystem system) {
  RoundTrip roundTrip(system);
  for (const Function* f : selected) roundTrip.visit(*f);
  return roundTrip.finish();
}

}  // namespace quill::cli
