// quill's command line: usage, help and version, and each kind of trouble
// ending with a message and exit status 2, a library quillsep refuses
// refused with the component's same words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/library_file.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One wrong command line and the complete text it must draw. args holds what follows the program's
// name, so an empty vector is quill run with nothing after it.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  std::string err;  // the whole of standard error, Linux form
};
QUILL_PRINTS_AS_ITS_WHAT(UsageCase)

class QuillUsage : public ::testing::TestWithParam<UsageCase> {};

// The message names the problem and the usage line follows; nothing goes
// to standard output and the library is never opened (lib.qfl is a
// directory here).
TEST_P(QuillUsage, NamesTheProblemThenTheUsageAndExitsWith2) {
  const TempDir work;
  std::filesystem::create_directory(work / "lib.qfl");
  const RunResult run = runQuill(GetParam().args, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, 2) << run.describe();
  EXPECT_EQ(run.out, "");
  // The whole text is compared, not a part of it, so a second message or a longer help text after
  // the usage line fails the case.
  EXPECT_EQ(run.err, withLineBreaks(GetParam().err));
}

// The first line of the general help as well as the end of an error raised before a command is
// known, so both tables share it. It is a plain pointer: adding it to a literal does not compile,
// which is why the rows wrap the text before it in std::string.
const char* const kProgramUsage = "Usage: quill COMMAND [OPTION...] ARGUMENT...\n";

// Which usage line follows depends on how far the parsing got: with no known command it is the
// program's, afterwards it is that of the command itself, and "help frob" gets the one of help.
// For "ls lib.qfl x y" the library and the pattern take the two places ls has, so the message
// names 'y', the first operand left over.
INSTANTIATE_TEST_SUITE_P(
    Errors, QuillUsage,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"no command", {}, std::string("quill: missing command\n") + kProgramUsage},
        {"an unknown command",
         {"frob", "lib.qfl"},
         std::string("quill: unknown command 'frob'\n") + kProgramUsage},
        {"an unknown program option",
         {"--frob"},
         std::string("quill: unrecognized option '--frob'\n") + kProgramUsage},
        {"too few operands", {"ls"}, "quill: missing operand\nUsage: quill ls [--json] LIBRARY [PATTERN]\n"},
        {"too many operands",
         {"ls", "lib.qfl", "x", "y"},
         "quill: extra operand 'y'\nUsage: quill ls [--json] LIBRARY [PATTERN]\n"},
        {"an unknown long option",
         {"cat", "--json", "lib.qfl", "x"},
         "quill: unrecognized option '--json'\nUsage: quill cat LIBRARY NAME [GROUP]\n"},
        {"an unknown short option",
         {"diff", "-x", "lib.qfl", "out"},
         "quill: invalid option -- 'x'\n"
         "Usage: quill diff [--flat] [--dates] [--patch] [-q|--quiet] LIBRARY DIR [PATTERN]\n"},
        {"a value for an option that takes none",
         {"diff", "--flat=yes", "lib.qfl", "out"},
         "quill: option '--flat' doesn't allow an argument\n"
         "Usage: quill diff [--flat] [--dates] [--patch] [-q|--quiet] LIBRARY DIR [PATTERN]\n"},
        {"a missing option value",
         {"check", "lib.qfl", "--system"},
         "quill: option '--system' requires an argument\n"
         "Usage: quill check [--system linux|windows] LIBRARY [PATTERN]\n"},
        {"a system quill does not know",
         {"check", "--system=mac", "lib.qfl"},
         "quill: invalid argument 'mac' for '--system' (linux or windows)\n"
         "Usage: quill check [--system linux|windows] LIBRARY [PATTERN]\n"},
        {"help for an unknown command",
         {"help", "frob"},
         "quill: unknown command 'frob'\nUsage: quill help COMMAND\n"},
    }),
    test::CaseName());

// A request that must succeed. startsWith is only the beginning of the expected output, so the
// text after the usage line can change without touching this table.
struct HelpCase {
  const char* what;
  std::vector<std::string> args;
  std::string startsWith;
};
QUILL_PRINTS_AS_ITS_WHAT(HelpCase)

std::vector<HelpCase> helpCases() {
  // A request for help wins over the operands: "ls --help no-such.qfl" names a file that is not
  // there and still has to end with status 0 and an empty standard error.
  return {
      {"--help", {"--help"}, kProgramUsage},
      {"the help command", {"help"}, kProgramUsage},
      {"help for a command",
       {"help", "diff"},
       "Usage: quill diff [--flat] [--dates] [--patch] [-q|--quiet] LIBRARY DIR [PATTERN]\n"},
      {"--help after a command",
       {"check", "--help"},
       "Usage: quill check [--system linux|windows] LIBRARY [PATTERN]\n"},
      {"--help before an operand",
       {"ls", "--help", "no-such.qfl"},
       "Usage: quill ls [--json] LIBRARY [PATTERN]\n"},
      {"--version", {"--version"}, std::string("quill ") + quillVersion() + "\n"},
  };
}

class QuillHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(QuillHelp, PrintsUsageAndVersionOnStandardOutput) {
  // No work directory is set up, since none of these requests needs a library to exist.
  const RunResult run = runQuill(GetParam().args);
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_THAT(run.out, StartsWith(withLineBreaks(GetParam().startsWith)));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Requests, QuillHelp, ::testing::ValuesIn(helpCases()), test::CaseName());

TEST(QuillGeneralHelp, NamesEveryCommandAndTheVersionIsOneLine) {
  const std::string help = runQuill({"--help"}).out;
  // The blank after each name makes it match as a whole word: "quill ls " is not found in a longer
  // name that merely begins with ls.
  for (const char* command : {"quill ls ", "quill cat ", "quill dump ", "quill diff ", "quill check "})
    EXPECT_THAT(help, HasSubstr(command));
  // The table above checks the version as a prefix only; equality here also rules out anything
  // after the line break.
  EXPECT_EQ(runQuill({"--version"}).out, withLineBreaks(std::string("quill ") + quillVersion() + "\n"));
}

// A pattern that does not compile is trouble, with regerror's words; a
// pattern that compiles and matches nothing is no error.
struct BadPatternCase {
  // The args hold the whole command line, with the pattern last, where ls, check and diff each
  // take it.
  const char* what;
  std::vector<std::string> args;
};
QUILL_PRINTS_AS_ITS_WHAT(BadPatternCase)

const BadPatternCase kBadPatterns[] = {
    {"ls with an open group", {"ls", "lib.qfl", "("}},
    {"check with two stars", {"check", "lib.qfl", "**"}},
    {"diff with an open class", {"diff", "lib.qfl", "out", "[a"}},
};

class QuillBadPattern : public ::testing::TestWithParam<BadPatternCase> {};

TEST_P(QuillBadPattern, IsTrouble) {
  const TempDir work;
  // The library is a good one, so the pattern is the only thing left to refuse. For diff the
  // directory out is not created; the pattern must be what is reported all the same.
  writeLibrary(work / "lib.qfl", {function("Calc", "c")});
  const RunResult run = runQuill(GetParam().args, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, 2) << run.describe();
  EXPECT_EQ(run.out, "");
  // Only the two ends of the message are fixed. The words between them come from the regular
  // expression library and are left open.
  EXPECT_THAT(run.err, StartsWith("quill: bad pattern: "));
  EXPECT_THAT(run.err, HasSubstr(" at offset "));
}

INSTANTIATE_TEST_SUITE_P(QuillPattern, QuillBadPattern, ::testing::ValuesIn(kBadPatterns), test::CaseName());

TEST(QuillPattern, AnEmptyMatchIsNoTrouble) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", {function("Calc", "c")});
  // The anchors make the pattern match the entire name "nothing", which the single function Calc
  // is not, so the listing is empty and the status stays 0.
  const RunResult none = runQuill({"ls", "lib.qfl", "^nothing$"}, {.cwd = work.path()});
  EXPECT_EQ(none.exitStatus, 0) << none.describe();
  EXPECT_EQ(none.out, "");
}

// A way to spoil a library. make receives the path the commands will be given and leaves there
// whatever they are to find, which may be nothing.
struct BrokenLibrary {
  const char* what;
  std::function<void(const std::string& path)> make;
};
QUILL_PRINTS_AS_ITS_WHAT(BrokenLibrary)

std::vector<BrokenLibrary> brokenLibraries() {
  // The inner lambda copies the schema. It runs inside a test, long after brokenLibraries() has
  // returned and its local schemas are gone, so capturing by reference would leave it dangling.
  const auto withSchema = [](const LibrarySchema& schema) {
    return [schema](const std::string& path) { writeLibrary(path, {function("Calc", "c")}, schema); };
  };
  // Each schema departs from the default in one respect, so that a refusal can be traced to that
  // one check.
  LibrarySchema foreign, newer, noTable, noSource, view;
  foreign.applicationId = 42;
  newer.userVersion = 2;
  noTable.withTable = false;
  noSource.columns = {"position", "name", "group_path", "modified"};
  view.withTable = false;
  // The view has the name and all five columns of the real table, so a check of names and columns
  // alone would accept it. The table has to be left out first, as SQLite does not allow a view and
  // a table of one name.
  view.extraSql =
      "CREATE VIEW functions AS SELECT 1 AS position, 'x' AS name, '' AS group_path, "
      "NULL AS modified, 'y' AS source;";
  return {
      {"a missing file", [](const std::string&) {}},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"no database", [](const std::string& path) { writeFileBytes(path, "not a library\n"); }},
      {"another application's database", withSchema(foreign)},
      {"a newer version's library", withSchema(newer)},
      {"no functions table", withSchema(noTable)},
      {"a missing column", withSchema(noSource)},
      {"a view in place of the table", withSchema(view)},
      {"a malformed time stamp",
       [](const std::string& path) {
         // The stamp has the right shape but names no real day, 2023 not being a leap year. A
         // check of the digits and separators alone would let it through.
         writeLibrary(path, {function("Bad", "b", "", "2023-02-29 10:00:00")});
       }},
  };
}

// Each command that opens the library, with its arguments.
const std::vector<std::string> kLibraryCommands[] = {
    {"ls", "broken.qfl"},   {"ls", "--json", "broken.qfl"}, {"cat", "broken.qfl", "Calc"},
    {"dump", "broken.qfl"}, {"diff", "broken.qfl", "out"},  {"check", "broken.qfl"},
};

using BrokenLibraryCommand = std::tuple<BrokenLibrary, std::vector<std::string>>;

// Runs on each pair of a broken library and a command: nine libraries by six commands make 54
// tests.
class QuillBrokenLibrary : public ::testing::TestWithParam<BrokenLibraryCommand> {};

// Every command refuses the library with the message quillsep's report
// gives (its second line), as quill's own line.
TEST_P(QuillBrokenLibrary, IsRefusedWithQuillsepsWordsAndExitStatus2) {
  const auto& [library, args] = GetParam();
  const TempDir work;
  library.make(work / "broken.qfl");
  const RunOptions options{.cwd = work.path()};
  // quillsep runs first, on the same file, to supply the expected words; its own failure status is
  // 1 where quill's is 2.
  const RunResult quillsep = runQuillsep({"broken.qfl", "out"}, options);
  ASSERT_EQ(quillsep.exitStatus, 1) << quillsep.describe();
  const std::vector<std::string> report = outputLines(quillsep.err);
  // Has to be fatal, because report[1] is read below and a shorter report would be indexed past
  // its end.
  ASSERT_GE(report.size(), 2u) << quillsep.describe();
  const RunResult run = runQuill(args, options);
  EXPECT_EQ(run.exitStatus, 2) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, withLineBreaks("quill: " + report[1] + "\n"));
  // Covers both programs: neither quillsep, told to extract there, nor quill diff may leave the
  // directory behind after a refusal.
  EXPECT_FALSE(pathExists(work / "out"));
}

INSTANTIATE_TEST_SUITE_P(Libraries, QuillBrokenLibrary,
                         ::testing::Combine(::testing::ValuesIn(brokenLibraries()),
                                            ::testing::ValuesIn(kLibraryCommands)),
                         [](const ::testing::TestParamInfo<BrokenLibraryCommand>& info) {
                           const std::vector<std::string>& args = std::get<1>(info.param);
                           std::string command = args[0];
                           // Two of the commands are ls, and without this suffix they would yield
                           // the same text for a test name. Reading args[1] relies on each command
                           // in the table having at least one argument after its name.
                           if (args[1] == "--json") command += " json";
                           return test::caseName(std::string(std::get<0>(info.param).what) + " " + command,
                                                 info.index);
                         });

}  // namespace
}  // namespace quill::e2e
