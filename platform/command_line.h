// The command line of a Windows program's wmain, which comes as UTF-16, as
// the 8-bit text in the code page that the programs' runs take.
#pragma once

#include <string>
#include <vector>

namespace quill::platform {

// The arguments converted with toNarrow (text_codec.h), each on its own,
// in the shape main gives them: argv()[argc()] is a null pointer. The
// pointers stay valid as long as the object.
class NarrowArguments {
 public:
  // argv holds argc arguments (argv[argc], the null entry, is not read).
  NarrowArguments(int argc, const wchar_t* const* argv);
  NarrowArguments(const NarrowArguments&) = delete;
  NarrowArguments& operator=(const NarrowArguments&) = delete;

  int argc() const { return static_cast<int>(arguments_.size()); }
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<const char*> pointers_;
};

}  // namespace quill::platform
