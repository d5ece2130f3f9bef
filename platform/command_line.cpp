#include "platform/command_line.h"

#include "platform/text_codec.h"

namespace quill::platform {

NarrowArguments::NarrowArguments(int argc, const wchar_t* const* argv) {
  arguments_.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) arguments_.push_back(toNarrow(argv[i]));
  // Taken only once every string is in place, where it stays.
  pointers_.reserve(arguments_.size() + 1);
  for (const std::string& argument : arguments_) pointers_.push_back(argument.c_str());
  pointers_.push_back(nullptr);
}

}  // namespace quill::platform
