// `quill sync` end to end: the lines and the summary, a tree left exactly
// as it was when nothing differs, every case of the record, --prune, and
// interruptions that leave every file old or new whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/sync_tree.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs quill sync against a library and an output directory and compares its lines, summary, exit
// status and files with what is expected. A typical test syncs once to get a recorded tree,
// changes the library or the files, and syncs again to see what is updated, kept, refused or
// removed. The fixture holds both paths in one temporary directory, and summary() and shown()
// build the expected text. The last tests cover work on many files and a run killed midway, after
// which another sync has to finish the job.
constexpr time_t kElsewhen = 1000000000;  // 2001-09-09, a date no function has

// The order of the arguments is that of the printed counts. Failures come last and default to 0,
// as most tests expect none.
std::string summary(int created, int updated, int dated, int unchanged, int removed, int kept, int conflicts,
                    int failed = 0) {
  return "quill sync: " + std::to_string(created) + " created, " + std::to_string(updated) + " updated, " +
         std::to_string(dated) + " dated, " + std::to_string(unchanged) + " unchanged, " +
         std::to_string(removed) + " removed, " + std::to_string(kept) + " kept, " +
         std::to_string(conflicts) + " conflicts, " + std::to_string(failed) + " failed\n";
}

// Lines as the target prints them: its separators and line breaks.
std::string shown(const std::string& lines) { return withLineBreaks(shownPath(lines)); }

// The library is lib.qfl and the tree is "out", side by side, so a file that escapes the tree
// would show up in the same temporary directory.
class Sync : public ::testing::Test {
 protected:
  std::string library() const { return work_ / "lib.qfl"; }
  std::string dir() const { return work_ / "out"; }
  std::string file(const std::string& relative) const { return work_ / ("out/" + relative); }

  // Options go between the command and the two paths: {"--prune", "-n"} runs as sync --prune -n,
  // then the library, then the directory. A pattern would have to follow the paths, so such calls
  // use runQuill directly.
  RunResult sync(std::vector<std::string> options = {}) {
    options.push_back(library());
    options.push_back(dir());
    options.insert(options.begin(), "sync");
    return runQuill(options);
  }

  TempDir work_;
};

TEST_F(Sync, PrintsALineForEveryChangeAndTheSummary) {
  writeLibrary(library(), {function("A", "a1", "Tools"), function("B", "b1"), function("C", "c1"),
                           function("D", "d1"), function("E", "e1", "Gone")});
  // The directory does not exist yet, so all five functions are created, in library order.
  RunResult first = sync();
  ASSERT_EQ(first.exitStatus, 0) << first.describe();
  EXPECT_EQ(first.out,
            shown("create Tools/A.qef\ncreate B.qef\ncreate C.qef\ncreate D.qef\ncreate Gone/E.qef\n") +
                withLineBreaks(summary(5, 0, 0, 0, 0, 0, 0)));
  EXPECT_EQ(first.err, "");

  // Each function now stands for one outcome: A has new text, B and C are the same, D has new text
  // and will also be edited, E is gone and F is new.
  writeLibrary(library(), {function("A", "a2", "Tools"), function("B", "b1"), function("C", "c1"),
                           function("D", "d2"), function("F", "f1")});
  // The text of B stays as it was, so just its date has to be put right.
  setFileMtime(file("B.qef"), kElsewhen);
  writeFileBytes(file("C.qef"), "c1, edited");
  writeFileBytes(file("D.qef"), "d1, edited");
  writeFileBytes(file("hand.qef"), "written by hand");

  // The counts follow from the lines: F created, A updated, B dated, E removed, C and hand.qef
  // kept, D in conflict. None is left unchanged.
  const std::string expected =
      shown(
          "update Tools/A.qef\ndate B.qef\nkeep C.qef (edited)\n"
          "conflict D.qef (edited, and changed in the library)\ncreate F.qef\nremove Gone/E.qef\n"
          "keep hand.qef (not written by sync)\n") +
      withLineBreaks(summary(1, 1, 1, 0, 1, 2, 1));
  // A dry run says the same and changes nothing.
  const TreeIdentity before = identifyTree(dir());
  // The dry run has to come before the real one, while the changes are still to be made.
  RunResult dry = sync({"--prune", "-n"});
  // The conflict over D makes the status 1, in the dry run too.
  EXPECT_EQ(dry.exitStatus, 1) << dry.describe();
  EXPECT_EQ(dry.out, expected);
  EXPECT_TRUE(identifyTree(dir()) == before);

  RunResult second = sync({"--prune"});
  EXPECT_EQ(second.exitStatus, 1) << second.describe();
  EXPECT_EQ(second.out, expected);
  EXPECT_EQ(second.err, "");
  // The erase works on a temporary map; its result of 1 shows that the record exists.
  EXPECT_EQ(treeFiles(dir()).erase(".quill-sync"), 1u);
  std::map<std::string, std::string> files = treeFiles(dir());
  files.erase(".quill-sync");
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"B.qef", "b1"},
                                                       {"C.qef", "c1, edited"},
                                                       {"D.qef", "d1, edited"},
                                                       {"F.qef", "f1"},
                                                       {"Tools/A.qef", "a2"},
                                                       {"hand.qef", "written by hand"}}));
  EXPECT_FALSE(pathExists(file("Gone"))) << "the emptied directory is removed";

  RunResult quiet = sync({"-q"});
  // With -q just the summary is left. A, B and F now agree, C is kept and D is still in conflict;
  // hand.qef is not counted because this run does not prune.
  EXPECT_EQ(quiet.out, withLineBreaks(summary(0, 0, 0, 3, 0, 1, 1)));
}

TEST_F(Sync, TouchesNothingInATreeThatAgrees) {
  std::vector<FunctionRow> rows;
  for (int i = 0; i < 20; ++i) {
    // Two of three functions lie in a nested group, and half have a date in 1601, long before the
    // usual range of file dates, which must not cause a rewrite on each run.
    rows.push_back(function("F" + std::to_string(i), "text " + std::to_string(i), i % 3 ? "G;H" : "",
                            i % 2 ? "2021-03-04 09:15:50" : "1601-01-01 00:00:00"));
  }
  writeLibrary(library(), rows);
  // Both runs use --stm, so the stored objects belong to the tree that has to stay untouched.
  ASSERT_EQ(sync({"--stm"}).exitStatus, 0);
  const TreeIdentity before = identifyTree(dir());
  // Change and modification times have a clock's resolution: a change made
  // now would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RunResult again = sync({"--stm", "--prune"});
  EXPECT_EQ(again.exitStatus, 0) << again.describe();
  EXPECT_EQ(again.out, withLineBreaks(summary(0, 0, 0, 20, 0, 0, 0)));
  const TreeIdentity after = identifyTree(dir());
  // Equal sizes and a match for each earlier path mean the same set of files. The size check comes
  // first and at() throws on a missing path, so a lost file cannot pass.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [path, identity] : before) EXPECT_TRUE(after.at(path) == identity) << path;
}

// One way for the file and the library to differ, or agree, at the second sync, and what that sync
// should print, return and leave in the file.
struct RecordCase {
  std::string what;
  bool recorded;                    // the tree was made by sync (else by quillsep)
  std::optional<std::string> edit;  // what the user wrote into the file
  std::string libraryText;          // the function's text at the second sync
  bool force;
  std::string line;  // the second sync's line, "" for none
  int exitStatus;
  std::string fileAfter;
  // The edit keeps the file's size, and its date is set back after it: only
  // the time of the file's last change tells that it was written.
  bool dateSetBack = false;
};
QUILL_PRINTS_AS_ITS_WHAT(RecordCase)

const RecordCase kRecordCases[] = {
    {"nothing changed", true, std::nullopt, "v1", false, "", 0, "v1"},
    {"the library changed", true, std::nullopt, "v2", false, "update Calc.qef", 0, "v2"},
    {"the file was edited", true, "mine", "v1", false, "keep Calc.qef (edited)", 0, "mine"},
    {"both changed", true, "mine", "v2", false, "conflict Calc.qef (edited, and changed in the library)", 1,
     "mine"},
    // The edit gave the file today's date.
    {"both changed the same way", true, "v2", "v2", false, "date Calc.qef", 0, "v2"},
    {"no record and the file differs", false, "mine", "v1", false, "conflict Calc.qef (not written by sync)",
     1, "mine"},
    {"no record and the file agrees", false, std::nullopt, "v1", false, "", 0, "v1"},
    {"both changed, forced", true, "mine", "v2", true, "update Calc.qef", 0, "v2"},
    {"the file was edited, forced", true, "mine", "v1", true, "update Calc.qef", 0, "v1"},
    {"no record, forced", false, "mine", "v1", true, "update Calc.qef", 0, "v1"},
    {"edited, same size and date", true, "v9", "v1", false, "keep Calc.qef (edited)", 0, "v9", true},
    {"edited, same size and date, and changed in the library", true, "v9", "v2", false,
     "conflict Calc.qef (edited, and changed in the library)", 1, "v9", true},
    {"edited, same size and date, forced", true, "v9", "v1", true, "update Calc.qef", 0, "v1", true},
};

// Takes the paths and sync() from the fixture and adds one RecordCase to each test.
class SyncRecordCases : public Sync, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SyncRecordCases, KeepsEveryEditUnlessForced) {
  const RecordCase& c = GetParam();
  writeLibrary(library(), {function("Calc", "v1")});
  if (c.recorded) {
    ASSERT_EQ(sync().exitStatus, 0);
  } else {
    // quillsep writes the same source but no sync record, so the second sync cannot tell who wrote
    // the file.
    ASSERT_EQ(runQuillsep({library(), dir(), "*", "/d"}).exitStatus, 0);
  }
  if (c.edit) {
    // The date is read before the write, which replaces it. Setting it back leaves "v9" with the
    // size and date of "v1".
    const auto date = std::filesystem::last_write_time(file("Calc.qef"));
    writeFileBytes(file("Calc.qef"), *c.edit);
    if (c.dateSetBack) std::filesystem::last_write_time(file("Calc.qef"), date);
  }
  // The library is written anew in each case, even where the text is the same as before.
  writeLibrary(library(), {function("Calc", c.libraryText)});
  RunResult second = sync(c.force ? std::vector<std::string>{"--force"} : std::vector<std::string>{});
  EXPECT_EQ(second.exitStatus, c.exitStatus) << second.describe();
  // The text before the summary is compared, so a case without a line expects nothing there.
  EXPECT_EQ(second.out.substr(0, second.out.rfind("quill sync:")),
            c.line.empty() ? "" : shown(c.line + "\n"));
  EXPECT_EQ(readFileBytes(file("Calc.qef")), c.fileAfter);
  // The same answer again: a kept edit stays kept, a conflict stays one.
  RunResult third = sync();
  EXPECT_EQ(readFileBytes(file("Calc.qef")), c.fileAfter);
  // A conflict changes nothing, so the whole output repeats, summary included. After an update it
  // would not, as the file then agrees and gets no line.
  if (!c.force && c.exitStatus == 1) {
    EXPECT_EQ(third.out, second.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Sync, SyncRecordCases, ::testing::ValuesIn(kRecordCases), test::CaseName());

TEST_F(Sync, PrunesOnlyWhatItWroteAndThePatternSelects) {
  writeLibrary(library(),
               {function("Alpha", "a", "G1"), function("Beta", "b", "G2"), function("Keep", "k", "G2")});
  ASSERT_EQ(sync().exitStatus, 0);
  // A file that sync did not write, in the directory that Alpha's removal would otherwise empty.
  writeFileBytes(file("G1/notes.qef"), "mine");
  writeLibrary(library(), {function("Keep", "k", "G2")});

  RunResult unpruned = sync();
  // Without --prune the files of Alpha and Beta are neither removed nor mentioned; Keep is the one
  // counted.
  EXPECT_EQ(unpruned.out, withLineBreaks(summary(0, 0, 0, 1, 0, 0, 0)));
  // The pattern "alp" finds Alpha by part of its name and in either case. Keep, Beta and notes.qef
  // do not match, so they are missing from the counts.
  RunResult alpha = runQuill({"sync", "--prune", library(), dir(), "alp"});
  EXPECT_EQ(alpha.exitStatus, 0) << alpha.describe();
  EXPECT_EQ(alpha.out, shown("remove G1/Alpha.qef\n") + withLineBreaks(summary(0, 0, 0, 0, 1, 0, 0)));
  EXPECT_TRUE(pathExists(file("G2/Beta.qef")));
  EXPECT_EQ(readFileBytes(file("G1/notes.qef")), "mine") << "a directory with other files stays";

  RunResult all = sync({"--prune"});
  // Without a pattern Beta's file goes too, and notes.qef is now reported as kept.
  EXPECT_EQ(all.out, shown("remove G2/Beta.qef\nkeep G1/notes.qef (not written by sync)\n") +
                         withLineBreaks(summary(0, 0, 0, 1, 1, 1, 0)));
  EXPECT_EQ(treeFiles(dir()).size(), 3u);  // Keep, notes and the record
}

TEST_F(Sync, TroubleBeforeTheFirstChangeChangesNothing) {
  writeLibrary(library(), {function("Calc", "v1"), function("Gone", "g")});
  ASSERT_EQ(sync().exitStatus, 0);
  // The edit, the new text and the missing function give --prune --force something to overwrite
  // and something to remove. A run that got as far as its changes would therefore alter the tree.
  writeFileBytes(file("Calc.qef"), "mine");
  writeLibrary(library(), {function("Calc", "v2")});
  // Takes a whole command line and a part of the message. It expects status 2, no output, and a
  // tree identical to the one just before the run.
  const auto expectNothingChanged = [&](const std::vector<std::string>& args, const std::string& message) {
    SCOPED_TRACE(message);
    const TreeIdentity before = identifyTree(dir());
    RunResult run = runQuill(args);
    EXPECT_EQ(run.exitStatus, 2) << run.describe();
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("quill: "));
    EXPECT_THAT(run.err, HasSubstr(message));
    EXPECT_TRUE(identifyTree(dir()) == before);
  };
  // The parenthesis is left open, so the pattern does not compile.
  expectNothingChanged({"sync", "--prune", "--force", library(), dir(), "("}, "bad pattern: ");
  expectNothingChanged({"sync", "--prune", "--force", dir(), dir()}, "function library");
  const std::string record = readFileBytes(file(".quill-sync"));
  // The appended line is the fourth of the record, which is the line the message has to name.
  writeFileBytes(file(".quill-sync"), record + "=======\n");
  expectNothingChanged({"sync", "--prune", "--force", library(), dir()},
                       "sync record \"" + dir() + pathSeparator() + ".quill-sync\" at line 4");
  writeFileBytes(work_ / "not a library",
                 "not a library at all, but long enough to be looked at as one.....");
  // The good record is put back, so that the next failure can come from the library alone.
  writeFileBytes(file(".quill-sync"), record);
  expectNothingChanged({"sync", "--prune", "--force", work_ / "not a library", dir()},
                       "is not a function library");
}

TEST_F(Sync, FailuresAreReportedAndTheRestGoesOn) {
  // A backslash separates directories on every system.
  writeLibrary(library(), {function("..\\Out", "o"), function("Twin", "1"), function("Twin", "2"),
                           function("Blocked", "b", "Dir"), function("Fine", "f")});
  // The tree has to exist before the first sync here, to hold the file that blocks "Dir".
  std::filesystem::create_directories(dir());
  writeFileBytes(file("Dir"), "a file where the directory goes");
  RunResult run = sync();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out,
            shown("create Twin.qef\ncreate Fine.qef\n") + withLineBreaks(summary(2, 0, 0, 0, 0, 0, 0, 3)));
  const std::string shownDir = dir() + pathSeparator();
  // The comparison stops where the system's own reason begins, as its words differ between
  // systems.
  EXPECT_THAT(run.err,
              StartsWith(withLineBreaks(
                  "quill sync: Cannot write \"" + shownDir + ".." + pathSeparator() +
                  "Out.qef\": it lies outside \"" + dir() + "\"\nquill sync: Cannot write \"" + shownDir +
                  "Twin.qef\": the function at position 2 writes it already (this one is at position 3)\n"
                  "quill sync: Cannot create directory \"" +
                  shownDir + "Dir\": ")));
  // This is where "..\Out" would have landed, next to the tree.
  EXPECT_FALSE(pathExists(work_ / "Out.qef"));
}

TEST_F(Sync, OnWindowsNamesThatDifferInCaseOrTrailingDotsAreOnePath) {
  QUILL_ONLY_ON(System::kWindows, "names the file system does not tell apart");
  // The group "G." is the directory "G", as the system resolves it.
  writeLibrary(library(), {function("Calc", "1"), function("CALC", "2"), function("Calc", "3", "G."),
                           function("Calc", "4", "G"), function("Sin", "s")});
  RunResult run = sync();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, shown("create Calc.qef\ncreate G/Calc.qef\ncreate Sin.qef\n") +
                         withLineBreaks(summary(3, 0, 0, 0, 0, 0, 0, 2)));
  const std::string shownDir = dir() + pathSeparator();
  // The whole error text can be compared, since neither message ends in a reason from the system.
  EXPECT_EQ(run.err,
            withLineBreaks("quill sync: Cannot write \"" + shownDir +
                           "CALC.qef\": the function at position 1 writes it already (this one is at "
                           "position 2)\nquill sync: Cannot write \"" +
                           shownDir +
                           "G\\Calc.qef\": the function at position 3 writes it already (this one is at "
                           "position 4)\n"));
  // The text is that of position 1, so CALC did not overwrite it.
  EXPECT_EQ(readFileBytes(file("Calc.qef")), "1");
}

// The files are made and looked at on several threads: what the run says
// and leaves is still that of one thread going down the list.
TEST_F(Sync, ManyFunctionsGiveTheLinesAndFailuresInListOrder) {
  // 12 groups of 60 make 720 functions; with Calc and Last the library has 722 rows.
  constexpr int kGroups = 12;
  constexpr int kEach = 60;
  std::vector<FunctionRow> rows;
  // A file at the root whose name the last function's group takes too: the
  // file comes first in the list, and so it is the directory that fails.
  rows.push_back(function("Calc", "c"));
  std::string lines = "create Calc.qef\n";
  std::string failures;
  const std::string shownDir = dir() + pathSeparator();
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "G" + std::to_string(g);
    for (int i = 0; i < kEach; ++i) {
      const std::string name = "F" + std::to_string(g * kEach + i);
      rows.push_back(function(name, "text of " + name, group));
      // True for the groups 3 and 8, which are blocked below. Each of their functions fails on its
      // own, so the same message is expected 60 times per group.
      if (g % 5 == 3) {
        failures += "quill sync: Cannot create directory \"" + shownDir + group + "\": ";
      } else {
        lines += "create " + group + "/" + name + ".qef\n";
      }
    }
  }
  // The group "Calc.qef" needs a directory where the first function has just put its file.
  rows.push_back(function("Last", "l", "Calc.qef"));
  failures += "quill sync: Cannot create directory \"" + shownDir + "Calc.qef\": ";
  writeLibrary(library(), rows);
  std::filesystem::create_directories(dir());
  // Visits 3 and 8, the same groups as the test in the loop above; the two have to stay in step.
  for (int g = 3; g < kGroups; g += 5) writeFileBytes(file("G" + std::to_string(g)), "in the way");

  RunResult run = sync();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  // Two blocked groups of 60 and Last make 121 failures, which leaves 601 of the 722 rows created.
  const int failed = 2 * kEach + 1;
  EXPECT_EQ(run.out, shown(lines) + withLineBreaks(summary(static_cast<int>(rows.size()) - failed, 0, 0, 0, 0,
                                                           0, 0, failed)));
  // Each failure names its directory and the system's reason, in list order.
  std::string errPrefixes;
  for (std::size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.err.substr(start, end - start);
    // Keeps each line up to and including the quote, colon and space, and so drops the system's
    // reason and the line break. Without that mark npos + 3 wraps round to 2, and the two
    // characters left would not match.
    errPrefixes += line.substr(0, line.find("\": ") + 3);
  }
  EXPECT_EQ(errPrefixes, failures);

  // The blocked paths are still blocked, so the same 121 fail again while the 601 written files
  // count as unchanged.
  RunResult again = sync({"-q"});
  EXPECT_EQ(again.out,
            withLineBreaks(summary(0, 0, 0, static_cast<int>(rows.size()) - failed, 0, 0, 0, failed)));
}

// --- interruptions ---------------------------------------------------------

// A sync started in the background, its output thrown away.
std::unique_ptr<test::ChildProcess> startQuill(const std::vector<std::string>& args) {
  // Nobody reads this child's output while it runs; sent to /dev/null, it cannot fill a pipe and
  // hold the child up.
  RunOptions options;
  options.stdoutMode = StdoutMode::kPath;
  options.stdoutPath = "/dev/null";
  return startTargetProgram(quillPath(), args, options);
}

// The moment of the kill, in milliseconds after the start.
class KilledSync : public Sync, public ::testing::WithParamInterface<int> {};

TEST_P(KilledSync, LeavesEveryFileOldOrNewWholeAndTheRecordWhole) {
  constexpr int kFunctions = 400;
  // Function i has 2000 + i equal letters followed by the version. "old" and "new" are equally
  // long, so a whole file has 2003 + i bytes in either version, and its ending tells which one it
  // is.
  const auto rows = [](const std::string& version) {
    std::vector<FunctionRow> result;
    for (int i = 0; i < kFunctions; ++i) {
      result.push_back(function("F" + std::to_string(i),
                                std::string(2000 + i, static_cast<char>('a' + i % 26)) + version,
                                "G" + std::to_string(i % 7)));
    }
    return result;
  };
  writeLibrary(library(), rows("old"));
  // A complete sync of the old version gives the killed run 400 files to replace and a record to
  // compare with.
  ASSERT_EQ(sync().exitStatus, 0);
  const std::string oldRecord = readFileBytes(file(".quill-sync"));
  writeLibrary(library(), rows("new"));

  const auto child = startQuill({"sync", library(), dir()});
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  // SIGKILL cannot be caught, so the child gets no chance to tidy up. If it has already finished,
  // the checks below hold as well.
  child->kill(SIGKILL);
  // The child has to be gone before the tree is read, or files could still change during the
  // checks.
  child->wait(deadlineIn(std::chrono::seconds(60)));

  for (const auto& [path, bytes] : treeFiles(dir())) {
    // The record is checked separately below, and a leftover without the ".qef" ending is not one
    // of the sources.
    if (path == ".quill-sync" || !path.ends_with(".qef")) continue;
    EXPECT_TRUE(bytes.ends_with("old") || bytes.ends_with("new")) << path;
    // The group names have no F, so the first F starts the file name, and stoul stops at the dot.
    // "G5/F5.qef" gives 5, hence 2008 bytes.
    EXPECT_TRUE(bytes.size() == 2003 + std::stoul(path.substr(path.find('F') + 1))) << path;
  }
  // Read before the finishing sync, which may replace it.
  const std::string record = readFileBytes(file(".quill-sync"));
  RunResult finish = sync({"-q"});
  // Status 0 means no conflict: files that the killed run had already replaced are not mistaken
  // for edits, even if the record is still the old one.
  EXPECT_EQ(finish.exitStatus, 0) << finish.describe();
  const std::string newRecord = readFileBytes(file(".quill-sync"));
  // The finished record serves as the model of a complete new one, so a partly written record
  // would match neither.
  EXPECT_TRUE(record == oldRecord || record == newRecord) << "the record is whole";
}

// The delays double from 20 on, to catch the run at different stages; where each one falls depends
// on the machine.
INSTANTIATE_TEST_SUITE_P(Sync, KilledSync, ::testing::Values(5, 20, 40, 80, 160),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest takes letters, digits and underscores in these names, so
                           // the number is wrapped in words.
                           return "After" + std::to_string(info.param) + "Milliseconds";
                         });

}  // namespace
}  // namespace quill::e2e
