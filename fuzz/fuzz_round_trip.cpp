// quill check against a real round trip of a library made from the input:
// the positions it names must be exactly those of the rows that do not
// come back, by content, after the real quillsep ... /d (answered "O" at
// the first existing file and "Y" at every "Continue?") and quillpack's
// packing. Positions aside, NULL read as the empty text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "funcdll/include/funcdll.h"
#include "fuzz/fuzz_check.h"
#include "platform/console.h"
#include "platform/text_codec.h"
#include "quill/library_view.h"
#include "quill/round_trip.h"
#include "quillpack/pack_library.h"

extern char** environ;

namespace {

using quill::fuzz::fail;
using quill::fuzz::shown;

std::string workDir;

// The time stamps a row may take; the byte picks one (the loader refuses
// malformed ones, which is no round trip).
const char* const kStamps[] = {"2021-03-04 09:15:50", "2021-03-04 09:15:51.700", nullptr,
                               "1979-06-01 10:00:00", "2021-03-04T09:15:52",     ""};

struct Row {
  std::string name, groupPath, source;
  const char* modified;
};

// Rows of the input: one byte for the stamp, then name, group path and
// source, each ended by a 0x0A; at most eight rows.
std::vector<Row> rowsOf(const uint8_t* data, size_t size) {
  std::vector<Row> rows;
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  for (size_t i = 0; i + 3 < fields.size() && rows.size() < 8; i += 4) {
    const char* stamp = kStamps[fields[i].empty() ? 0 : static_cast<unsigned char>(fields[i][0]) % 6];
    rows.push_back({fields[i + 1], fields[i + 2], fields[i + 3], stamp});
  }
  return rows;
}

void writeLibrary(const std::string& path, const std::vector<Row>& rows) {
  FuncLibraryWriter* writer = CreateFuncLibrary(path.c_str());
  int64_t position = 1;
  for (const Row& row : rows) {
    AddFuncToLibraryAt(writer, position++, row.name.c_str(), row.groupPath.c_str(), row.modified,
                       row.source.data(), row.source.size());
  }
  CommitFuncLibrary(writer);
  FreeFuncLibrary(writer);
}

// Runs quillsep, answering its questions as they come.
void extract(const std::string& library, const std::string& out) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // A pipe may have got descriptor 0 itself (libFuzzer closes standard
  // input): that one stays open in the child as its standard input.
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
    if (fd > 2) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> args = {QUILLSEP_BIN, library, out, "*", "/d"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, QUILLSEP_BIN, &actions, nullptr, argv.data(), environ) != 0) fail("spawn quillsep");
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  std::string output;
  char buffer[4096];
  bool answeredO = false;
  for (;;) {
    const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
    // libFuzzer's timer signal interrupts the wait now and then.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    // quillsep flushes its output before it reads an answer.
    const char* answer = nullptr;
    if (output.ends_with("exists,overwrite it?[Y|N|A|all nO]")) answer = answeredO ? "N\n" : "O\n";
    if (output.ends_with("Continue?[Y|N]\n")) answer = "Y\n";
    if (answer != nullptr) {
      answeredO = answeredO || answer[0] == 'O';
      output.clear();
      if (::write(toChild[1], answer, 2) != 2) fail("write an answer");
    }
  }
  ::close(toChild[1]);
  ::close(fromChild[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("quillsep ended with " + std::to_string(status));
}

using Content = std::tuple<std::string, std::string, std::string, std::string>;

Content contentOf(const quill::cli::Function& f) {
  return {std::string(f.storedName), std::string(f.storedGroupPath), std::string(f.modified.value_or("")),
          std::string(f.storedSource)};
}

// Whether check's findings name the rows that were lost. A row check
// names may still seem to come back when another lost row turns into it on
// the way: two functions on one path that differ only in a time stamp that
// the file date rounds to the other's (the first is written, dated as the
// second, and by content the second comes back).
bool sameLosses(const std::set<int64_t>& found, const std::set<int64_t>& lost,
                const quill::cli::Library& original) {
  if (!std::includes(found.begin(), found.end(), lost.begin(), lost.end())) return false;
  const auto text = [](const quill::cli::Function& f) {
    return std::make_tuple(std::string(f.storedName), std::string(f.storedGroupPath),
                           std::string(f.storedSource));
  };
  for (const int64_t position : found) {
    if (lost.count(position) != 0) continue;
    bool turnedInto = false;
    for (const quill::cli::Function& f : original.functions()) {
      if (f.position != position) continue;
      for (const quill::cli::Function& other : original.functions())
        if (other.position != position && lost.count(other.position) != 0 && text(other) == text(f))
          turnedInto = true;
    }
    if (!turnedInto) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("LC_ALL", "C", 1);
  ::setenv("TZ", "UTC", 1);
  quill::platform::selectCodePage();
  char pattern[] = "/tmp/fuzz-round-trip-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp");
  workDir = pattern;
  // quillpack reports every packed file on standard output.
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Row> rows = rowsOf(data, size);
  if (rows.empty()) return 0;
  namespace fs = std::filesystem;
  fs::remove_all(workDir);
  fs::create_directories(workDir + "/out");
  const std::string library = workDir + "/lib.qfl", back = workDir + "/back.qfl";
  writeLibrary(library, rows);

  const quill::cli::Library original(library);
  const std::vector<const quill::cli::Function*> selected = quill::cli::selectFunctions(original, "");
  std::set<int64_t> found;
  for (const quill::cli::Finding& finding :
       quill::cli::findRoundTripLosses(selected, quill::cli::TargetSystem::kLinux))
    if (finding.position) found.insert(*finding.position);

  extract(library, workDir + "/out");
  quill::pack::packLibrary(back, workDir + "/out");
  quill::platform::flushOut();
  std::multiset<Content> cameBack;
  const quill::cli::Library packed(back);
  for (const quill::cli::Function& f : packed.functions()) cameBack.insert(contentOf(f));
  std::set<int64_t> lost;
  for (const quill::cli::Function& f : original.functions()) {
    const auto match = cameBack.find(contentOf(f));
    if (match == cameBack.end()) {
      lost.insert(f.position);
    } else {
      cameBack.erase(match);
    }
  }
  if (!sameLosses(found, lost, original)) {
    std::string rowsShown;
    for (const Row& row : rows) rowsShown += " [" + shown(row.groupPath) + " " + shown(row.name) + "]";
    std::string f, l;
    for (const int64_t p : found) f += " " + std::to_string(p);
    for (const int64_t p : lost) l += " " + std::to_string(p);
    fail("check names" + f + ", the round trip loses" + l + ":" + rowsShown);
  }
  return 0;
}
