#include "platform/console.h"

#include <cstring>

#include "common/failure.h"
#include "common/system_error.h"
#include "platform/std_streams.h"
#include "platform/text_codec.h"

namespace quill::platform {
namespace {

constexpr size_t kOutBufferSize = size_t{64} * 1024;

struct OutState {
  char buffer[kOutBufferSize];
  size_t pending = 0;
  bool lineBuffered = false;
};

struct InState {
  char buffer[4096];
  size_t start = 0;
  size_t end = 0;
  bool atEnd = false;
};

OutState out;
InState in;

bool outIsTerminal() {
  static const bool terminal = isStreamTerminal(StdStream::kOut);
  return terminal;
}

[[noreturn]] void raiseConsoleError(const char* what, int error) {
  raiseFailure(kConsoleError, std::string("Cannot ") + what + ": " + systemErrorText(error));
}

// Writes all of the bytes; false, with the error code, when the stream
// refuses them.
bool writeAll(StdStream stream, const char* bytes, size_t size, int* error) noexcept {
  while (size > 0) {
    const size_t written = writeToStream(stream, bytes, size, error);
    if (written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// Writes the pending bytes; on failure they are dropped, since they can
// never be delivered, and the failure is raised.
void writePending() {
  int error = 0;
  const bool written = writeAll(StdStream::kOut, out.buffer, out.pending, &error);
  out.pending = 0;
  if (!written) raiseConsoleError("write to standard output", error);
}

// Refills the input buffer; false at the end of input.
bool fillInput() {
  if (in.atEnd) return false;
  int error = 0;
  const long n = readFromStream(StdStream::kIn, in.buffer, sizeof in.buffer, &error);
  if (n < 0) raiseConsoleError("read from standard input", error);
  in.start = 0;
  in.end = static_cast<size_t>(n);
  if (n == 0) in.atEnd = true;
  return n > 0;
}

}  // namespace

void initConsole() {
  prepareStdStreams();
  out.lineBuffered = outIsTerminal();
}

void writeOut(std::string_view text) {
  while (!text.empty()) {
    if (out.pending == kOutBufferSize) writePending();
    const size_t room = kOutBufferSize - out.pending;
    const size_t take = text.size() < room ? text.size() : room;
    std::memcpy(out.buffer + out.pending, text.data(), take);
    out.pending += take;
    text.remove_prefix(take);
  }
  if (out.lineBuffered && out.pending > 0 && std::memchr(out.buffer, '\n', out.pending) != nullptr)
    writePending();
}

std::string shownOnOut(std::string_view text) {
  return outIsTerminal() ? escapeControlChars(text) : std::string(text);
}

namespace {

// Hands the escaped pieces straight to the output buffer.
class OutSink final : public TextSink {
 public:
  void append(std::string_view piece) override { writeOut(piece); }
};

}  // namespace

void writeOutShown(std::string_view text) {
  if (!outIsTerminal()) {
    writeOut(text);
    return;
  }
  OutSink sink;
  escapeControlChars(text, sink);
}

void flushOut() {
  if (out.pending > 0) writePending();
}

void dropPendingOut() noexcept { out.pending = 0; }

std::string readAnswerLine() {
  flushOut();
  std::string line;
  for (;;) {
    if (in.start == in.end && !fillInput()) break;
    const char* begin = in.buffer + in.start;
    const size_t available = in.end - in.start;
    const void* newline = std::memchr(begin, '\n', available);
    if (newline != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
      line.append(begin, length);
      in.start += length + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.append(begin, available);
    in.start = in.end;
  }
  // The last line of the input may end without a line break.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// The longest beginning of `text`, at most `limit` bytes, that ends between
// two characters: a piece converted on its own must not end inside one.
size_t wholeCharactersWithin(std::string_view text, size_t limit) noexcept {
  if (text.size() <= limit) return text.size();
  size_t end = 0;
  for (;;) {
    const size_t length = decodeFirstChar(text.substr(end)).length;
    if (end + length > limit) return end;
    end += length;
  }
}

// Hands the text to `deliver` in pieces of whole characters of at most
// 1024 bytes, each converted to the console's character set in a buffer
// on the stack; stops when `deliver` gives false. No memory is needed.
template <typename Deliver>
void convertForErr(std::string_view text, Deliver deliver) noexcept {
  char piece[1024];
  while (!text.empty()) {
    const size_t take = wholeCharactersWithin(text, sizeof piece);
    std::memcpy(piece, text.data(), take);
    toReportCodePage(piece, take);
    if (!deliver(std::string_view(piece, take))) return;
    text.remove_prefix(take);
  }
}

bool writeAllErr(std::string_view bytes) noexcept {
  int error = 0;
  return writeAll(StdStream::kErr, bytes.data(), bytes.size(), &error);
}

// Collects escaped pieces for standard error in a buffer on the stack and
// writes them whenever it is full; a write that fails ends the writing.
class ErrEscapeSink final : public TextSink {
 public:
  void append(std::string_view piece) override {
    if (piece.size() > sizeof buffer_ - used_) flush();
    if (piece.size() > sizeof buffer_) {
      failed_ = failed_ || !writeAllErr(piece);
      return;
    }
    std::memcpy(buffer_ + used_, piece.data(), piece.size());
    used_ += piece.size();
  }
  bool flush() noexcept {
    failed_ = failed_ || !writeAllErr(std::string_view(buffer_, used_));
    used_ = 0;
    return !failed_;
  }

 private:
  char buffer_[1024];
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace

void writeErr(std::string_view text) noexcept { convertForErr(text, writeAllErr); }

void writeErrShown(std::string_view text) noexcept {
  ErrEscapeSink sink;
  convertForErr(text, [&sink](std::string_view piece) {
    escapeControlChars(piece, sink, CharSet::kReport);
    return sink.flush();
  });
}

void salvagePendingOut() noexcept {
  int error = 0;
  writeAll(StdStream::kOut, out.buffer, out.pending, &error);
  out.pending = 0;
}

}  // namespace quill::platform
