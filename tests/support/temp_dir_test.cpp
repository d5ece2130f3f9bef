#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace quill::test {
namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes `levels` nested directories named `name` below `root` by
// descriptor, so that the whole path may be longer than PATH_MAX, and puts
// a file at the bottom. False when a level cannot be made.
bool makeNested(const std::string& root, const std::string& name, int levels) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    if (mkdirat(fd, name.c_str(), 0755) != 0) {
      close(fd);
      return false;
    }
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = child;
  }
  if (fd < 0) return false;
  const int file = openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  close(fd);
  if (file < 0) return false;
  close(file);
  return true;
}

// A tree a test may leave behind. `make` builds it inside the temporary
// directory; it may put something outside (in `outside`, a directory that
// the removal must leave alone).
struct LeftoverCase {
  const char* what;
  std::function<void(const TempDir& dir, const std::string& outside)> make;
};

// A table of cases, each a few lines, not one long piece of logic.
// NOLINTNEXTLINE(readability-function-size)
const std::vector<LeftoverCase>& leftoverCases() {
  static const std::vector<LeftoverCase> cases = {
      {"files and directories",
       [](const TempDir& dir, const std::string&) {
         writeFile(dir.makeDir("a/b") + "/f", "x");
         writeFile(dir / "top", "y");
       }},
      {"a read-only directory with files in it",
       [](const TempDir& dir, const std::string&) {
         const std::string ro = dir.makeDir("ro/sub");
         writeFile(ro + "/f", "x");
         chmod(ro.c_str(), 0500);
         chmod((dir / "ro").c_str(), 0500);
       }},
      {"a directory nobody may enter",
       [](const TempDir& dir, const std::string&) {
         const std::string closed = dir.makeDir("closed");
         writeFile(closed + "/f", "x");
         chmod(closed.c_str(), 0);
       }},
      {"a file without permissions",
       [](const TempDir& dir, const std::string&) {
         writeFile(dir / "f", "x");
         chmod((dir / "f").c_str(), 0);
       }},
      {"the directory itself read-only",
       [](const TempDir& dir, const std::string&) {
         writeFile(dir / "f", "x");
         chmod(dir.path().c_str(), 0500);
       }},
      {"links to a directory and a file outside",
       [](const TempDir& dir, const std::string& outside) {
         ASSERT_EQ(symlink(outside.c_str(), (dir / "to-dir").c_str()), 0);
         ASSERT_EQ(symlink((outside + "/keep").c_str(), (dir / "to-file").c_str()), 0);
         ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
       }},
      {"levels longer than PATH_MAX together",
       [](const TempDir& dir, const std::string&) {
         const std::string name(200, 'p');
         ASSERT_GT(30 * (name.size() + 1), size_t{PATH_MAX});
         ASSERT_TRUE(makeNested(dir.path(), name, 30));
       }},
  };
  return cases;
}

// Builds the case in a TempDir and says what is left once the object has
// gone: empty when the tree went and everything outside it stayed.
std::string leftAfterRemoval(const LeftoverCase& c, const std::string& outside) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    c.make(dir, outside);
  }
  std::string left;
  if (exists(path)) left += path + " is still there; ";
  std::ifstream kept(outside + "/keep");
  std::string bytes;
  std::getline(kept, bytes);
  if (bytes != "keep") left += "the file outside the tree is gone; ";
  return left;
}

TEST(TempDir, GivesAFreshEmptyDirectory) {
  TempDir first;
  TempDir second;
  EXPECT_NE(first.path(), second.path());
  struct stat info {};
  ASSERT_EQ(stat(first.path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(first.entries().empty());
  writeFile(first / "b", "");
  first.makeDir("a/c");
  EXPECT_EQ(first.entries(), (std::vector<std::string>{"a", "b"}));
}

QUILL_PRINTS_AS_ITS_WHAT(LeftoverCase)

class Leftover : public ::testing::TestWithParam<LeftoverCase> {
 protected:
  void SetUp() override { writeFile(outside_ / "keep", "keep"); }
  TempDir outside_;
};

TEST_P(Leftover, IsRemovedWithNothingOutside) {
  EXPECT_EQ(leftAfterRemoval(GetParam(), outside_.path()), "");
}

TEST(TempDir, RemovesAThousandLevelsWithFewDescriptors) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_TRUE(makeNested(dir.path(), "g", 1000));
    struct rlimit few = saved;
    few.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(exists(path));
}

// Runs `body` in a child process as user 65534 and gives its exit status;
// 2 when the child cannot become that user.
int statusAsNobody(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // An assertion that fails in the child shows only in its exit status.
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result.total_part_count();
    bool passed = body();
    for (int i = partsBefore; i < result.total_part_count(); ++i)
      passed = passed && !result.GetTestPartResult(i).failed();
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Empty when the test runs as root and a child can become user 65534, else
// why the unprivileged removal is not run; probed once a test program.
const std::string& unprivilegedRunUnavailable() {
  static const std::string reason = [] {
    if (geteuid() != 0) return std::string("not root: the cases above already ran without privileges");
    if (statusAsNobody([] { return true; }) != 0) return std::string("cannot run a child as user 65534");
    return std::string();
  }();
  return reason;
}

// Root opens and removes everything whatever the permissions; only a user
// without that privilege shows that the removal opens up what it needs to.
TEST_P(Leftover, IsRemovedAsAnUnprivilegedUser) {
  if (!unprivilegedRunUnavailable().empty()) GTEST_SKIP() << unprivilegedRunUnavailable();
  chmod(outside_.path().c_str(), 0755);
  EXPECT_EQ(statusAsNobody([&] { return leftAfterRemoval(GetParam(), outside_.path()).empty(); }), 0)
      << "the tree or the file outside it is not as it should be";
}

INSTANTIATE_TEST_SUITE_P(Trees, Leftover, ::testing::ValuesIn(leftoverCases()), CaseName());

TEST(RemoveTree, TakesAnyKindOfPathAndSaysWhetherItIsGone) {
  TempDir dir;
  writeFile(dir / "file", "x");
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  EXPECT_TRUE(removeTree(dir / "link"));
  EXPECT_TRUE(exists(dir / "file")) << "the link's target went with it";
  EXPECT_TRUE(removeTree(dir / "file"));
  EXPECT_TRUE(removeTree(dir / "missing"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quill::test
