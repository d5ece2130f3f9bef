#include "driver/extract_entry.h"

#include "export/stored_object_export.h"
#include "file_dates/stamp_file_time.h"
#include "funclib/func_library.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace quill {
namespace {

bool takeBack(ExtractionRun& run, int index) { return run.takeBackWorkAhead && run.takeBackWorkAhead(index); }

// Asks "Continue?[Y|N]" after a failure line; true for exactly "Y". The
// paths in this dialogue and in the progress line are made of the library's
// names and groups, so they go out as platform::writeOutShown writes them.
bool askToContinue(ExtractionRun& run, int index, const char* failureLine, const std::string& path) {
  takeBack(run, index);
  platform::writeOut(failureLine);
  platform::writeOutShown(path);
  platform::writeOut(platform::kLineBreak);
  platform::writeOut("Continue?[Y|N]");
  platform::writeOut(platform::kLineBreak);
  run.continueAnswer = platform::asciiUpper(platform::readAnswerLine());
  return run.continueAnswer == "Y";
}

// The overwrite question for a file that exists; true when it is to be
// replaced. "A" and "O" stand for the rest of the run.
bool mayOverwrite(ExtractionRun& run, int index, const std::string& path) {
  if (run.overwriteAnswer != "A" && run.overwriteAnswer != "O") {
    takeBack(run, index);
    platform::writeOutShown(path);
    platform::writeOut(" exists,overwrite it?[Y|N|A|all nO]");
    platform::flushOut();
    run.overwriteAnswer = platform::asciiUpper(platform::readAnswerLine());
  }
  return run.overwriteAnswer == "Y" || run.overwriteAnswer == "A";
}

// How far the protected part came.
enum class Reached { kFailedBeforeTheLine, kFailedInTheLine, kDone };

// The progress line of a function whose files are written.
void reportExtracted(const std::string& path) {
  platform::writeOut("Extract function: ");
  platform::writeOutShown(path);
  platform::writeOut(platform::kLineBreak);
}

// The end of the protected part once the ".qef" file is written and dated:
// the export and the progress line.
Reached exportAndReport(const ExtractionRun& run, const FuncEntry& entry, const std::string& path) {
  try {
    if (run.settings.createStmFile) exportStoredObject(entry, path);
  } catch (...) {
    return Reached::kFailedBeforeTheLine;
  }
  try {
    reportExtracted(path);
  } catch (...) {
    return Reached::kFailedInTheLine;
  }
  return Reached::kDone;
}

// The protected part: the file (just made by createNew when `created`,
// else opened for replacing: one that holds the text already is only
// dated), its text and date, then the export and the progress line. The
// file is closed before a failure is handled.
Reached writeAndReport(const ExtractionRun& run, const FuncEntry& entry, const std::string& path,
                       platform::OutputFile& file, bool created) {
  try {
    // Replacing a file whose bytes equal the text costs only a look at it.
    const bool unchanged = !created && file.openForReplacing(path, entryText(entry.text));
    if (!unchanged) file.writeContent(entryText(entry.text));
    // Nothing is written after this, so dating the open file is the same
    // as reopening it after the close.
    stampFileTime(file, entry.timeStamp);
    file.close();
  } catch (...) {
    file.closeQuietly();
    return Reached::kFailedBeforeTheLine;
  }
  return exportAndReport(run, entry, path);
}

// Whether the entry's name is taken by the pattern. A name the library
// gave up on is not taken either, but not in silence: a line on standard
// error names it, since the pattern might have matched it.
bool isTaken(const ExtractionRun& run, const char* name) {
  const NameFilter::Match match = run.filter.matchName(name);
  if (match.matchFailed) {
    platform::writeErr(match.hitMatchLimit ? "Match limit of the name pattern hit, function not taken: "
                                           : "Name pattern could not be matched, function not taken: ");
    platform::writeErrShown(name == nullptr ? "" : name);
    platform::writeErr(platform::kLineBreak);
  }
  return match.matches;
}

}  // namespace

ExtractionRun::ExtractionRun(const RunSettings& settings, const FuncList& list)
    : settings(settings),
      list(list),
      filterInForce(isNamePatternInForce(settings.namePattern)),
      filter(filterInForce ? settings.namePattern : std::string()),
      composer(settings.pathName, settings.createSubDir) {}

bool extractEntry(ExtractionRun& run, int index) {
  if (run.filterInForce && !isTaken(run, entryAt(run.list, index).name)) return true;

  const TargetPath target = run.composer.composeTargetPath(entryAt(run.list, index));
  if (!target.contained || !run.directories.ensure(target.dir))
    return askToContinue(run, index, "Create dir failured:", target.dir);

  // The existence test is made the cheapest way the standing answer allows.
  // After "A" every file is replaced or made, so opening it for replacing is
  // the whole test. After "O" one look settles an existing file. Otherwise
  // an exclusive create answers at once when nothing is in the way, and only
  // when something is does the test (and maybe the question) follow. A
  // failed create draws the write-failure dialogue, as in the protected part
  // below; the question stays outside it, so its console failures end the run.
  platform::OutputFile file;
  bool created = false;
  bool failed = false;
  if (run.overwriteAnswer != "A") {
    if (run.overwriteAnswer == "O" && platform::isRegularFile(target.path)) return true;
    try {
      created = file.createNew(target.path);
    } catch (...) {
      failed = true;
    }
    if (!failed && !created && platform::isRegularFile(target.path) && !mayOverwrite(run, index, target.path))
      return true;
  }
  const FuncEntry& entry = entryAt(run.list, index);
  Reached reached =
      failed ? Reached::kFailedBeforeTheLine : writeAndReport(run, entry, target.path, file, created);
  // Files written ahead for later entries may have taken the room this one
  // needed: once they are taken back, the file gets one more try.
  if (reached == Reached::kFailedBeforeTheLine && takeBack(run, index)) {
    platform::OutputFile again;
    reached = writeAndReport(run, entry, target.path, again, false);
  }
  return reached == Reached::kDone || askToContinue(run, index, "Write file error:", target.path);
}

bool finishWrittenEntry(ExtractionRun& run, int index, const std::string& targetPath) {
  const FuncEntry& entry = entryAt(run.list, index);
  Reached reached = exportAndReport(run, entry, targetPath);
  if (reached == Reached::kFailedBeforeTheLine && takeBack(run, index))
    reached = exportAndReport(run, entry, targetPath);
  return reached == Reached::kDone || askToContinue(run, index, "Write file error:", targetPath);
}

}  // namespace quill
