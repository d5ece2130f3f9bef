// Path composition from library texts: the containment test must agree with
// a plain lexical reimplementation, the composed path must keep PathName and
// the name, and the code page conversions must give back every byte.
//
// Input: one flag byte (bit 0: the "d" option, bit 1: the GBK code page
// instead of UTF-8), then PathName, group path, function name and the
// current directory (below "/"), separated by zero bytes. The bytes after
// the flag byte, zeros and all, also go through the round trip of the
// conversions.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/look_alikes.h"
#include "composition/target_path.h"
#include "fuzz/fuzz_check.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

namespace {

using quill::fuzz::fail;
using quill::fuzz::shown;

locale_t utf8Locale = nullptr;
locale_t gbkLocale = nullptr;  // null when the system lacks zh_CN.GBK

// The rule as the documentation states it: split on "/", drop empty
// levels and ".", ".." removes the level before it (none at the root).
std::vector<std::string_view> lexicalLevels(std::string_view path, std::string_view currentDir) {
  std::vector<std::string_view> levels;
  auto addLevels = [&levels](std::string_view text) {
    while (!text.empty()) {
      const size_t cut = text.find('/');
      const std::string_view level = text.substr(0, cut);
      text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
      if (level.empty() || level == ".") continue;
      if (level == "..") {
        if (!levels.empty()) levels.pop_back();
        continue;
      }
      levels.push_back(level);
    }
  };
  if (path.empty() || path.front() != '/') addLevels(currentDir);
  addLevels(path);
  return levels;
}

std::string joined(const std::vector<std::string_view>& levels) {
  if (levels.empty()) return "/";
  std::string out;
  for (const std::string_view level : levels) out.append("/").append(level);
  return out;
}

// The levels of an already normalised path, split naively.
std::vector<std::string_view> splitNormalized(std::string_view path) {
  std::vector<std::string_view> levels;
  size_t start = 1;
  while (start < path.size()) {
    const size_t cut = path.find('/', start);
    const size_t end = cut == std::string_view::npos ? path.size() : cut;
    levels.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

bool strictlyBelow(const std::vector<std::string_view>& path, const std::vector<std::string_view>& base) {
  if (path.size() <= base.size()) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (path[i] != base[i]) return false;
  return true;
}

void checkRoundTrip(std::string_view bytes, const char* codePage) {
  const std::string back = quill::platform::toNarrow(quill::platform::toWide(bytes));
  if (back != bytes)
    fail(std::string("toNarrow(toWide(x)) != x in ") + codePage + ": x = " + shown(bytes) +
         ", back = " + shown(back));
}

void checkNormalized(std::string_view path, const std::string& cwd) {
  const std::string normalized = quill::platform::normalizePath(path, cwd);
  const std::string expected = joined(lexicalLevels(path, cwd));
  if (normalized != expected) {
    fail("normalizePath(" + shown(path) + ", " + shown(cwd) + ") = " + shown(normalized) + ", expected " +
         shown(expected));
  }
}

void checkBackslashMapping(const std::string& text) {
  const std::string mapped = quill::platform::withPlatformSeparators(text);
  bool onlyBackslashesChanged = mapped.size() == text.size();
  for (size_t i = 0; onlyBackslashesChanged && i < text.size(); ++i) {
    onlyBackslashesChanged = mapped[i] == text[i] || (text[i] == '\\' && mapped[i] == '/');
  }
  if (!onlyBackslashesChanged) fail("withPlatformSeparators(" + shown(text) + ") = " + shown(mapped));
  if (quill::platform::toWide(mapped).find(L'\\') != std::wstring::npos) {
    fail("withPlatformSeparators(" + shown(text) + ") left a backslash character: " + shown(mapped));
  }
}

// The sub-directory part as the documentation states it, with no shortcut:
// each row of the table converts the group path to wide text, replaces,
// and converts back; then every ";" becomes the system's separator byte
// and one more ends the part. The separators are put in after the last
// conversion, so that no code page can make text of them.
std::string literalSubDirPart(const std::string& groupPath) {
  if (groupPath.empty()) return std::string();
  std::string part = quill::platform::toNarrow(quill::platform::toWide(groupPath));
  for (const auto& [reserved, lookAlike] : quill::kLookAlikes) {
    std::wstring wide = quill::platform::toWide(part);
    std::replace(wide.begin(), wide.end(), reserved, lookAlike);
    part = quill::platform::toNarrow(wide);
  }
  std::replace(part.begin(), part.end(), ';', quill::platform::kPathSeparator);
  part.push_back(quill::platform::kPathSeparator);
  return part;
}

void checkSubDirPart(const std::string& groupPath, bool utf8) {
  const std::string part = quill::SubDirPartMaker().subDirPartOf(groupPath);
  const std::string literal = literalSubDirPart(groupPath);
  if (part != literal) {
    fail("subDirPartOf(" + shown(groupPath) + ") = " + shown(part) + ", row after row gives " +
         shown(literal));
  }
  if (part.empty() != groupPath.empty() ||
      (!part.empty() && part.back() != quill::platform::kPathSeparator)) {
    fail("subDirPartOf(" + shown(groupPath) + ") = " + shown(part));
  }
  // A group name adds levels only through ";" (and "\"), never with "/":
  // the part has as many separators as the group path has ";", and one.
  // In UTF-8 no reserved character can hide in a multi-byte sequence, so
  // none may be left as a byte either.
  const auto count = [](std::string_view text, char c) { return std::count(text.begin(), text.end(), c); };
  if (!part.empty() && count(part, quill::platform::kPathSeparator) != count(groupPath, ';') + 1) {
    fail("subDirPartOf(" + shown(groupPath) + ") = " + shown(part) + ": not one level a group");
  }
  const std::string_view forbidden = utf8 ? std::string_view("|><:+*?\"=,;") : std::string_view(";");
  if (part.find_first_of(forbidden) != std::string::npos) {
    fail("subDirPartOf(" + shown(groupPath) + ") kept a reserved character: " + shown(part));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8Locale == nullptr) fail("the locale C.UTF-8 is missing");
  gbkLocale = newlocale(LC_CTYPE_MASK, "zh_CN.GBK", nullptr);
  if (gbkLocale == nullptr) std::fprintf(stderr, "fuzz_target_path: no zh_CN.GBK locale, UTF-8 only\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool useGbk = (flags & 2) != 0 && gbkLocale != nullptr;
  uselocale(useGbk ? gbkLocale : utf8Locale);
  const char* codePage = useGbk ? "GBK" : "UTF-8";

  checkRoundTrip(rest, codePage);

  std::string fields[4];
  size_t start = 0;
  for (std::string& field : fields) {
    if (start > rest.size()) break;
    const size_t cut = rest.find('\0', start);
    const size_t end = cut == std::string_view::npos ? rest.size() : cut;
    field.assign(rest.substr(start, end - start));
    start = end + 1;
  }
  const std::string& pathName = fields[0];
  const std::string& groupPath = fields[1];
  const std::string& name = fields[2];
  const std::string cwd = "/" + fields[3];
  const bool createSubDir = (flags & 1) != 0;

  for (const std::string& field : fields) checkBackslashMapping(field);
  checkSubDirPart(groupPath, !useGbk);

  FuncEntry entry{};
  entry.name = name.c_str();
  entry.groupPath = groupPath.c_str();
  quill::TargetPathComposer composer(pathName, createSubDir, cwd);
  const quill::TargetPath target = composer.composeTargetPath(entry);
  const std::string context = std::string(" (") + codePage + (createSubDir ? ", d" : "") + ", PathName " +
                              shown(pathName) + ", group " + shown(groupPath) + ", name " + shown(name) +
                              ", cwd " + shown(cwd) + ")";

  const std::string base = quill::platform::withPlatformSeparators(pathName);
  if (target.path.compare(0, base.size(), base) != 0 || target.path.size() <= base.size() ||
      target.path[base.size()] != '/') {
    fail("the path " + shown(target.path) + " does not begin with PathName and \"/\"" + context);
  }
  const std::string tail = name + ".qef";
  if (name.find('\\') == std::string::npos &&
      (target.path.size() < tail.size() ||
       target.path.compare(target.path.size() - tail.size(), tail.size(), tail) != 0)) {
    fail("the path " + shown(target.path) + " does not end with the name and \".qef\"" + context);
  }
  if (target.dir.empty() || target.dir.back() != '/' ||
      target.path.compare(0, target.dir.size(), target.dir) != 0 ||
      target.path.find('/', target.dir.size()) != std::string::npos) {
    fail("the directory " + shown(target.dir) + " is not the path " + shown(target.path) +
         " up to its last \"/\"" + context);
  }

  checkNormalized(target.path, cwd);
  checkNormalized(base, cwd);
  const bool expectedContained = strictlyBelow(lexicalLevels(target.path, cwd), lexicalLevels(base, cwd));
  if (target.contained != expectedContained) {
    fail(std::string("contained is ") + (target.contained ? "true" : "false") + " for " + shown(target.path) +
         context);
  }
  if (target.contained && !strictlyBelow(splitNormalized(quill::platform::normalizePath(target.path, cwd)),
                                         splitNormalized(quill::platform::normalizePath(base, cwd)))) {
    fail("contained, but the normalised path is not below the normalised PathName" + context);
  }
  return 0;
}
