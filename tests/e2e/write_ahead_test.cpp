// Files written ahead on helper threads: a run with QUILLSEP_THREADS=8
// looks from outside exactly like the run on one thread. The same output,
// the same questions at the same points (and, while one waits, no file or
// directory of a later entry), the same tree with the same bytes and dates,
// the same calls of the runtime, and after a kill nothing but whole files
// or beginnings of their texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/doubles_runner.h"
#include "tests/e2e/hostile_support.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

std::string nameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d", i);
  return name;
}
// Integer division puts neighbours together: with 100 a group, entries 1700 to 1799 are all in
// G017.
std::string groupOf(int i, int perGroup) {
  char group[16];
  std::snprintf(group, sizeof group, "G%03d", i / perGroup);
  return group;
}
// Lengths run through seven steps, from no padding (entry 7) to 1800 bytes of it (entry 6), so
// neighbouring files differ in size as well as in name. Entries 0 to 2 of manyFunctions do not
// have this text.
std::string textOf(int i) {
  return "source of " + nameOf(i) + std::string(static_cast<size_t>(i % 7) * 300, 'x');
}

// Entries F00000... in groups of perGroup, each dated two seconds after the
// one before. The first few have long texts, so that the helper that takes
// them falls behind the others.
std::vector<FunctionRow> manyFunctions(int count, int perGroup) {
  std::vector<FunctionRow> rows;
  for (int i = 0; i < count; ++i) {
    char modified[32];
    // Entry 31 gives 09:01:02. The minute wraps after 1800 entries, so entry 1800 is dated
    // 09:00:00 again, which keeps the date valid for any count.
    std::snprintf(modified, sizeof modified, "2021-03-04 09:%02d:%02d", i / 30 % 60, i % 30 * 2);
    // The first three texts are 4 MiB each. A test that checks a file against textOf must
    // therefore pick an entry from 3 on.
    rows.push_back(
        function(nameOf(i), i < 3 ? std::string(4u << 20, 'b') : textOf(i), groupOf(i, perGroup), modified));
  }
  return rows;
}

std::vector<std::pair<std::string, std::optional<std::string>>> threads(int count) {
  return {{"QUILLSEP_THREADS", std::to_string(count)}};
}

// Differences between two trees, one line each; empty when they are the
// same in paths, kinds, bytes and modification times.
std::string treeDifferences(const TreeSnapshot& one, const TreeSnapshot& other) {
  std::string differences;
  for (const auto& [path, node] : one) {
    const auto it = other.find(path);
    if (it == other.end()) {
      // The messages take `one` for the tree of the single thread and `other` for that of several,
      // so the order of the arguments matters.
      differences += "only with one thread: " + path + "\n";
    } else if (it->second.isDirectory != node.isDirectory || it->second.bytes != node.bytes) {
      differences += "content differs: " + path + "\n";
    } else if (!node.isDirectory && it->second.mtime.tv_sec != node.mtime.tv_sec) {
      // Dates are compared in whole seconds and for files alone: a directory's time moves whenever
      // something is created in it, so it depends on when the run took place.
      differences += "date differs: " + path + "\n";
    }
  }
  // The first loop cannot see paths that `one` lacks, so the other direction needs its own pass.
  for (const auto& [path, node] : other) {
    if (one.count(path) == 0) differences += "only with several threads: " + path + "\n";
  }
  // The first few say enough.
  const size_t cut = differences.find('\n', 1000);
  // The cut falls on the first line end from character 1000 on, so the last path shown stays
  // whole. A shorter list comes back unchanged.
  return cut == std::string::npos ? differences : differences.substr(0, cut + 1) + "...\n";
}

// --- the same run on one thread and on eight --------------------------------

struct SameCase {
  std::string what;
  std::vector<std::string> args;
  // Standard input of the run, given whole before it starts; it may hold more answers than the run
  // asks for.
  std::string answers;
  // Called once for each thread count, so both runs get a library built from scratch.
  std::function<std::vector<FunctionRow>()> library;
  // Runs after the library is written and before quillsep starts, to put things in the way under
  // "out".
  std::function<void(TempDir&)> prepare = [](TempDir&) {};
};

std::ostream& operator<<(std::ostream& out, const SameCase& c) { return out << c.what; }

std::vector<FunctionRow> withRows(std::vector<FunctionRow> rows,
                                  const std::vector<std::pair<int, FunctionRow>>& at) {
  // Each index counts in the list as the earlier insertions left it. Rows put at 10, 900, 1200 and
  // then 30 end at 10, 901, 1201 and 30, because the last one pushes the two behind it along. An
  // index must not exceed the length at that moment.
  for (const auto& [index, row] : at) rows.insert(rows.begin() + index, row);
  return rows;
}

// Existing files for some entries of the /d tree: every third with an old
// text, every fifth with its own text already.
void existingTree(TempDir& dir, int count, int perGroup) {
  // Starts at 3 because the first three entries have the long texts, which textOf does not give.
  for (int i = 3; i < count; ++i) {
    if (i % 3 != 0 && i % 5 != 0) continue;
    dir.makeDir("out/" + groupOf(i, perGroup));
    const std::string path = dir / ("out/" + groupOf(i, perGroup) + "/" + nameOf(i) + ".qef");
    // A multiple of both three and five gets the old text: entry 15 holds "old", entry 5 its own
    // text.
    writeFileBytes(path, i % 3 == 0 ? "old" : textOf(i));
    // A fixed date in 2001 makes the files the same for both runs, and sets a file left alone
    // apart from one written with its entry's date of 2021.
    setFileMtime(path, 1000000000);
  }
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A table of cases, one line each.
// NOLINTNEXTLINE(readability-function-size)
std::vector<SameCase> sameCases() {
  const auto plain = [] { return manyFunctions(3000, 100); };
  return {
      {"a new tree with groups", {"lib.qfl", "out", "*", "/d"}, "", plain},
      {"a new tree with stored objects",
       {"lib.qfl", "out", "*", "/do"},
       "",
       [] { return manyFunctions(800, 50); }},
      {"every name of one pattern", {"lib.qfl", "out", "7$", "/d"}, "", plain},
      {"names twice in one directory",
       {"lib.qfl", "out"},
       repeated("Y\nN\n", 20),
       [] {
         std::vector<FunctionRow> rows = manyFunctions(2000, 100);
         // Entry 150 takes the name of entry 10, entry 300 that of 160, and so on, 13 repeats in
         // all. The two are in different groups (G001 and G000), so the names meet because this
         // case runs without /d.
         for (int i = 150; i < 2000; i += 150) rows[static_cast<size_t>(i)].name = text(nameOf(i - 140));
         return rows;
       }},
      {"names twice in one group",
       {"lib.qfl", "out", "*", "/d"},
       repeated("N\n", 5) + "A\n",
       [] {
         std::vector<FunctionRow> rows = manyFunctions(2000, 1000);
         // With a thousand entries a group, entry 600 and entry 10, whose name it takes, are both
         // in G000, so they meet even with /d.
         for (int i = 600; i < 1000; i += 100) rows[static_cast<size_t>(i)].name = text(nameOf(i - 590));
         return rows;
       }},
      {"names that differ in case only",
       {"lib.qfl", "out", "*", "/d"},
       "Y\nN\n",
       [] {
         // Whether these pairs meet depends on how the file system treats case. The test needs no
         // expectation of its own for that, as both runs work under the same rules.
         return withRows(manyFunctions(2000, 100), {{10, function("Calc", "upper", "G000")},
                                                    {900, function("calc", "lower", "G000")},
                                                    {1200, function("Sum", "in g", "g001")},
                                                    {30, function("Sum", "in G", "G001")}});
       }},
      {"an existing tree answered all",
       {"lib.qfl", "out", "*", "/d"},
       "A\n",
       plain,
       [](TempDir& dir) { existingTree(dir, 3000, 100); }},
      {"an existing tree answered none",
       {"lib.qfl", "out", "*", "/d"},
       "O\n",
       plain,
       [](TempDir& dir) { existingTree(dir, 3000, 100); }},
      {"an existing tree answered one by one",
       {"lib.qfl", "out", "*", "/d"},
       repeated("Y\nN\n", 300),
       [] { return manyFunctions(400, 100); },
       [](TempDir& dir) { existingTree(dir, 400, 100); }},
      {"a file where a group directory goes, continued",
       {"lib.qfl", "out", "*", "/d"},
       repeated("Y\n", 100),
       plain,
       [](TempDir& dir) {
         // G017 belongs to entries 1700 to 1799, so the run has many entries behind it when it
         // meets this file. The fixed date below keeps the obstacle itself from counting as a
         // difference between the two trees.
         dir.makeDir("out");
         writeFileBytes(dir / "out/G017", "in the way");
         setFileMtime(dir / "out/G017", 1000000000);
       }},
      {"a file where a group directory goes, stopped",
       {"lib.qfl", "out", "*", "/d"},
       "N\n",
       plain,
       [](TempDir& dir) {
         dir.makeDir("out");
         writeFileBytes(dir / "out/G017", "in the way");
         setFileMtime(dir / "out/G017", 1000000000);
       }},
      {"a name where a later group directory goes",
       {"lib.qfl", "out", "*", "/d"},
       repeated("Y\n", 100),
       [] {
         return withRows(manyFunctions(2000, 100), {{20, function("G015.qef", "a file", "")}});
       }},
      {"a name that climbs out of a later group",
       {"lib.qfl", "out", "*", "/d"},
       repeated("Y\n", 10),
       [] {
         // The name leads through G015, whose own first entry, F01500, comes long after this row.
         return withRows(manyFunctions(2000, 100), {{10, function("G015/../Up", "up", "")}});
       }},
      {"a group whose name is that of a later stored object",
       {"lib.qfl", "out", "*", "/do"},
       repeated("Y\n", 100),
       [] {
         // Rising positions leave both rows where they are put: Early at 5, and at 800 Late, whose
         // group bears the name that Early's stored object takes.
         return withRows(manyFunctions(1000, 100),
                         {{5, function("Early", "e", "")}, {800, function("Late", "l", "Early.qef.stm")}});
       }},
  };
}

class SameAsOneThread : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAsOneThread, OutputTreeBytesAndDates) {
  const SameCase& c = GetParam();
  struct Result {
    RunResult run;
    TreeSnapshot tree;
  };
  // Keyed by the number of threads; the run on one thread is the reference, so no case spells out
  // its expected output or tree.
  std::map<int, Result> results;
  for (const int count : {1, 8}) {
    TempDir dir;
    writeLibrary(dir / "lib.qfl", c.library());
    c.prepare(dir);
    RunResult run = runQuillsep(
        c.args, {.cwd = dir.path(), .stdinBytes = c.answers, .env = threads(count), .timeoutSeconds = 300});
    // The snapshot has to be taken here, since `dir` ends with this pass of the loop.
    results[count] = {std::move(run), snapshotTree(dir / "out")};
  }
  const Result& one = results[1];
  const Result& eight = results[8];
  EXPECT_EQ(one.run.exitStatus, 0) << one.run.describe().substr(0, 2000);
  EXPECT_EQ(eight.run.exitStatus, one.run.exitStatus);
  // Compared inside EXPECT_TRUE so that a failure does not print two outputs of thousands of
  // lines.
  EXPECT_TRUE(eight.run.out == one.run.out) << "the output differs";
  EXPECT_EQ(eight.run.err, one.run.err);
  EXPECT_EQ(treeDifferences(one.tree, eight.tree), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, SameAsOneThread, ::testing::ValuesIn(sameCases()), test::CaseName());

// --- a run that waits for an answer -----------------------------------------

// quillsep of the target's build with its standard input and output on
// pipes, so that the test looks at the tree while a question waits.
class LiveRun {
 public:
  LiveRun(const TempDir& dir, const std::vector<std::string>& args, int threadCount)
      : child_(start(dir, args, threadCount)) {}

  // Reads standard output until it holds the text; false when the output
  // ends first.
  bool awaitOutput(const std::string& text) {
    // The deadline bounds the wait when the text never comes and the output stays open.
    return child_->readUntil(text, 0, deadlineIn(std::chrono::seconds(300))) != std::string::npos;
  }
  // Answers, reads the rest of the output and gives the exit status.
  int answerAndFinish(const std::string& answer) {
    // Input is closed right after this one answer, so it has to settle whatever the run asks from
    // here on; a further question would find the end of input.
    child_->feed(answer);
    child_->endInput();
    return child_->wait(deadlineIn(std::chrono::seconds(300))).exitStatus;
  }
  const std::string& out() const { return child_->out(); }

 private:
  // Static because it runs in the constructor's initializer list, before child_ exists.
  static std::unique_ptr<ChildProcess> start(const TempDir& dir, const std::vector<std::string>& args,
                                             int threadCount) {
    std::vector<std::string> command = launchCommand(quillsepPath(), args);
    // A copy, not a reference: the erase below removes this element, and ChildProcess takes the
    // program apart from its arguments.
    const std::string program = command.front();
    command.erase(command.begin());
    return std::make_unique<ChildProcess>(program, command,
                                          childSetup({.cwd = dir.path(), .env = threads(threadCount)}));
  }

  std::unique_ptr<ChildProcess> child_;  // killed and reaped when the run goes
};

// 12000 entries at 100 a group make 120 directories, G000 to G119.
constexpr int kLarge = 12000;
constexpr int kPerGroup = 100;
// Has to stay a multiple of kPerGroup: pathsBefore(kMiddle) then ends with G059, and the tests add
// what they expect of G060 themselves.
constexpr int kMiddle = 6000;  // the first entry of group G060

// The paths of the entries before `first` in the /d tree, with their
// directories.
std::set<std::string> pathsBefore(int first) {
  // Directories carry a trailing slash, as in the snapshots these paths are compared with. The set
  // absorbs the repeated insertion of a group's directory.
  std::set<std::string> paths;
  for (int i = 0; i < first; ++i) {
    paths.insert(groupOf(i, kPerGroup) + "/");
    paths.insert(groupOf(i, kPerGroup) + "/" + nameOf(i) + ".qef");
  }
  return paths;
}

// Drops bytes and dates, so a comparison of two such sets is about which paths exist and nothing
// else.
std::set<std::string> pathSet(const TreeSnapshot& tree) {
  std::set<std::string> paths;
  for (const auto& [path, node] : tree) paths.insert(path);
  return paths;
}

struct WaitCase {
  std::string what;
  std::string answer;
  bool completes;  // the run goes on to the last entry after the answer
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c) { return out << c.what; }

class WhileAQuestionWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WhileAQuestionWaits, NoFileOfALaterEntryExists) {
  const WaitCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", manyFunctions(kLarge, kPerGroup));
  const std::string existing = groupOf(kMiddle, kPerGroup) + "/" + nameOf(kMiddle) + ".qef";
  dir.makeDir("out/" + groupOf(kMiddle, kPerGroup));
  // This one file, in the place of entry 6000, is what raises the question; the rest of the tree
  // is new.
  writeFileBytes(dir / ("out/" + existing), "old");

  LiveRun run(dir, {"lib.qfl", "out", "*", "/d"}, 8);
  ASSERT_TRUE(run.awaitOutput(overwriteQuestion("out/" + existing))) << run.out().substr(0, 500);
  // The set is exact in both directions: the 6000 files before the question must be there, the
  // slow first three included, and nothing after it. With the 60 directories before it, G060 and
  // the existing file that makes 6062 paths.
  std::set<std::string> expected = pathsBefore(kMiddle);
  expected.insert(groupOf(kMiddle, kPerGroup) + "/");
  expected.insert(existing);
  EXPECT_TRUE(pathSet(snapshotTree(dir / "out")) == expected)
      << "the tree holds more or less while the question waits";

  EXPECT_EQ(run.answerAndFinish(c.answer), 0);
  const TreeSnapshot tree = snapshotTree(dir / "out");
  // 120 directories and 12000 files, 12120 paths: the existing file counts once whether it was
  // kept or replaced.
  EXPECT_EQ(tree.size(), size_t{kLarge / kPerGroup + kLarge});
  EXPECT_EQ(tree.at(existing).bytes, c.answer == "A\n" ? textOf(kMiddle) : "old");
  // The last entry, G119/F11999.qef, shows that the run went on to its end after the answer.
  EXPECT_EQ(tree.at(groupOf(kLarge - 1, kPerGroup) + "/" + nameOf(kLarge - 1) + ".qef").bytes,
            textOf(kLarge - 1));
}

INSTANTIATE_TEST_SUITE_P(Answers, WhileAQuestionWaits,
                         ::testing::Values(WaitCase{"answered none", "O\n", true},
                                           WaitCase{"answered all", "A\n", true}),
                         test::CaseName());

TEST(WhileAFailureWaits, NoFileOrDirectoryOfALaterEntryExistsAndNoneAfterNo) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", manyFunctions(kLarge, kPerGroup));
  dir.makeDir("out");
  writeFileBytes(dir / ("out/" + groupOf(kMiddle, kPerGroup)), "a file where the directory goes");

  LiveRun run(dir, {"lib.qfl", "out", "*", "/d"}, 8);
  ASSERT_TRUE(run.awaitOutput(kContinue)) << run.out().substr(0, 500);
  std::set<std::string> expected = pathsBefore(kMiddle);
  // No trailing slash here: G060 is a file in this tree, and it must still be one while the
  // dialogue waits.
  expected.insert(groupOf(kMiddle, kPerGroup));
  EXPECT_TRUE(pathSet(snapshotTree(dir / "out")) == expected)
      << "the tree holds more or less while the dialogue waits";
  EXPECT_EQ(run.answerAndFinish("N\n"), 0);
  // The same set as before the answer, so "N" neither lets a later entry through nor takes away
  // what was already written.
  EXPECT_TRUE(pathSet(snapshotTree(dir / "out")) == expected) << "a later entry left something";
  EXPECT_TRUE(run.out().size() >= dirFailure("out/" + groupOf(kMiddle, kPerGroup) + "/").size());
}

TEST(WhenTheFileSystemIsFull, TheFailureAndTheTreeAreThoseOfOneThread) {
  QUILL_ONLY_ON(System::kLinux, "a small tmpfs mounted for the test");
  std::map<int, std::pair<RunResult, TreeSnapshot>> results;
  for (const int count : {1, 8}) {
    TempDir dir;
    writeLibrary(dir / "lib.qfl", manyFunctions(3000, 100));
    // The three long texts take 12 of the 16 MiB. Each further file is shorter than a page, so
    // with pages of 4 KiB the remaining 4 MiB hold about 1024 of the other 2997, and the space
    // ends well within the run. Declared after `dir`, the mount is also destroyed before the
    // directory that holds it.
    const SmallTmpfs tmpfs(dir / "out", "16m");
    if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.reason();
    RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"},
                                {.cwd = dir.path(), .stdinBytes = "N\n", .env = threads(count)});
    results[count] = {std::move(run), snapshotTree(dir / "out")};
  }
  EXPECT_EQ(results[1].first.exitStatus, 0) << results[1].first.describe().substr(0, 2000);
  // Without this check two runs that both had room enough would pass as equal.
  EXPECT_NE(results[1].first.out.find("Write file error:"), std::string::npos);
  EXPECT_TRUE(results[8].first.out == results[1].first.out) << "the output differs";
  // The file that failed keeps the time at which it was written, which no
  // two runs share.
  const std::string& out = results[1].first.out;
  const size_t line = out.find("Write file error:");
  ASSERT_NE(line, std::string::npos);
  const size_t name = out.find("/G", line);
  // Cuts the path as the snapshot names it out of the message: from "out/G010/F01027.qef" it takes
  // "G010/F01027.qef", starting behind the slash before the group and ending with the extension.
  const std::string failed = out.substr(name + 1, out.find(".qef", name) + 4 - name - 1);
  ASSERT_EQ(results[1].second.count(failed), 1u) << failed;
  // Evens out the date of this one file; its bytes, and the dates of the other files, are still
  // compared.
  results[8].second[failed].mtime = results[1].second[failed].mtime;
  EXPECT_EQ(treeDifferences(results[1].second, results[8].second), "");
}

// --- a run killed half-way --------------------------------------------------

TEST(KilledWhileWritingAhead, EveryFileIsWholeOrABeginningAndNothingLiesOutside) {
  TempDir dir;
  const std::vector<FunctionRow> rows = manyFunctions(kLarge, kPerGroup);
  writeLibrary(dir / "lib.qfl", rows);
  // Filled from the rows rather than from textOf, because the first three entries have the long
  // texts.
  std::map<std::string, std::string> texts;
  for (int i = 0; i < kLarge; ++i)
    texts[groupOf(i, kPerGroup) + "/" + nameOf(i) + ".qef"] = rows[static_cast<size_t>(i)].source.bytes;
  // Taken once the library is in place and before the first run, so that any later change beside
  // "out" shows.
  const TreeSnapshot outside = snapshotOutside(dir.path(), "out");

  const auto start = std::chrono::steady_clock::now();
  {
    // A full run, timed from start to exit, gives the length that the kills below are spread over.
    // It gets no answers, as a new tree should raise no question.
    LiveRun whole(dir, {"lib.qfl", "out", "*", "/d"}, 8);
    ASSERT_EQ(whole.answerAndFinish(""), 0);
  }
  const auto length = std::chrono::steady_clock::now() - start;
  for (int eighth = 1; eighth < 8; ++eighth) {
    SCOPED_TRACE(std::to_string(eighth) + "/8 of a run");
    // Every killed run starts on an empty place; files left from the run before would raise
    // questions and hide what this one wrote.
    std::filesystem::remove_all(dir / "out");
    {
      LiveRun run(dir, {"lib.qfl", "out", "*", "/d"}, 8);
      // For a full run of 8 seconds the kills come after 1, 2 and so on up to 7 seconds. The inner
      // block ends before the tree is read, so the snapshot does not race with the run.
      std::this_thread::sleep_for(length * eighth / 8);
    }  // killed here
    for (const auto& [path, node] : snapshotTree(dir / "out")) {
      if (node.isDirectory) continue;
      const auto text = texts.find(path);
      // Catches files under any name that is not an entry's own, such as a temporary one left
      // behind.
      ASSERT_NE(text, texts.end()) << "a file no entry makes: " << path;
      // An empty file passes as a beginning too: it was created, but none of its text had arrived.
      EXPECT_TRUE(node.bytes.size() <= text->second.size() &&
                  text->second.compare(0, node.bytes.size(), node.bytes) == 0)
          << path << " is not a beginning of its text";
    }
    EXPECT_EQ(describeChanges(outside, snapshotOutside(dir.path(), "out")), "");
  }
}

// --- the runtime's calls ----------------------------------------------------

TEST(StoredObjectsWrittenAhead, TheRuntimeSeesTheCallsOfOneThread) {
  std::map<int, std::string> logs;
  for (const int count : {1, 8}) {
    TempDir dir;
    writeLibrary(dir / "lib.qfl", manyFunctions(600, 50));
    RunOptions options{.cwd = dir.path(), .env = threads(count)};
    // Absolute, and in the form the target system uses, because it is the started program that
    // opens the log.
    options.env.push_back({"QUILL_CALL_LOG", systemAbsolutePath(dir / "calls.log")});
    const RunResult run = runQuillsepWithDoubles({"lib.qfl", "out", "*", "/do"}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.describe().substr(0, 2000);
    // The logged paths name the run's own directory: only what follows it counts.
    std::string log = readFileBytes(dir / "calls.log");
    const std::string own = systemAbsolutePath(dir.path());
    // Each pass removes one mention and shortens the log, so the loop ends; `own` must not be
    // empty, or find would succeed forever.
    for (size_t at; (at = log.find(own)) != std::string::npos;) log.erase(at, own.size());
    logs[count] = log;
  }
  // Two empty logs would be equal as well, so this shows that calls were recorded at all.
  EXPECT_GT(logs[1].size(), 0u);
  EXPECT_TRUE(logs[8] == logs[1]) << "the calls differ";
}

}  // namespace
}  // namespace quill::e2e
