#include "quill/unified_diff.h"

#include <algorithm>
#include <vector>

namespace quill::cli {
namespace {

constexpr long kContext = 3;

using Lines = std::vector<std::string_view>;

Lines splitLines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

enum class Op { kKeep, kDelete, kInsert };

// For each round d of the search, what the round before left, for the
// diagonals -d to d (index k + d is diagonal k): O(D^2) in all.
using Trace = std::vector<std::vector<long>>;

// Myers' O(ND) search for the shortest edit script: the trace of its
// rounds, the last one being the round that reached the end.
Trace searchEdits(const Lines& a, const Lines& b) {
  const long n = static_cast<long>(a.size());
  const long m = static_cast<long>(b.size());
  const long offset = n + m + 1;
  std::vector<long> v(static_cast<size_t>(2 * offset + 1), 0);
  Trace trace;
  for (long d = 0; d <= n + m; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (long k = -d; k <= d; k += 2) {
      const bool down = k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
      long x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
      long y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) return trace;
    }
  }
  return trace;
}

// The edit script, one operation a line, walked back from the end
// through the trace.
std::vector<Op> editScript(const Lines& a, const Lines& b) {
  const Trace trace = searchEdits(a, b);
  std::vector<Op> ops;
  long x = static_cast<long>(a.size()), y = static_cast<long>(b.size());
  for (long d = static_cast<long>(trace.size()) - 1; d > 0; --d) {
    const std::vector<long>& vd = trace[d];
    const long k = x - y;
    const bool down = k == -d || (k != d && vd[k - 1 + d] < vd[k + 1 + d]);
    const long prevK = down ? k + 1 : k - 1;
    const long prevX = vd[prevK + d];
    const long prevY = prevX - prevK;
    for (; x > prevX && y > prevY; --x, --y) ops.push_back(Op::kKeep);
    ops.push_back(down ? Op::kInsert : Op::kDelete);
    x = prevX, y = prevY;
  }
  for (; x > 0 && y > 0; --x, --y) ops.push_back(Op::kKeep);
  std::reverse(ops.begin(), ops.end());
  return ops;
}

void appendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line);
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

std::string range(long start, long count) {
  // A hunk that has no line on one side names the line before it.
  const long shown = count == 0 ? start : start + 1;
  return std::to_string(shown) + (count == 1 ? "" : "," + std::to_string(count));
}

}  // namespace

std::string unifiedHunks(std::string_view before, std::string_view after) {
  const std::vector<std::string_view> a = splitLines(before);
  const std::vector<std::string_view> b = splitLines(after);
  const std::vector<Op> ops = editScript(a, b);
  // Positions in a and b at each operation.
  std::vector<long> ai(ops.size() + 1), bi(ops.size() + 1);
  for (size_t i = 0; i < ops.size(); ++i) {
    ai[i + 1] = ai[i] + (ops[i] != Op::kInsert);
    bi[i + 1] = bi[i] + (ops[i] != Op::kDelete);
  }
  std::string out;
  const long total = static_cast<long>(ops.size());
  for (long i = 0; i < total;) {
    if (ops[i] == Op::kKeep) {
      ++i;
      continue;
    }
    // A hunk: from kContext lines before this change to kContext lines
    // after the last change that lies within 2 * kContext of the one before.
    const long start = std::max(0L, i - kContext);
    long end = i;
    for (long j = i; j < total; ++j) {
      if (ops[j] == Op::kKeep) continue;
      if (j - end > 2 * kContext) break;
      end = j + 1;
    }
    const long stop = std::min(total, end + kContext);
    out += "@@ -" + range(ai[start], ai[stop] - ai[start]) + " +" + range(bi[start], bi[stop] - bi[start]) +
           " @@\n";
    for (long j = start; j < stop; ++j) {
      if (ops[j] == Op::kKeep) appendLine(out, ' ', a[ai[j]]);
      if (ops[j] == Op::kDelete) appendLine(out, '-', a[ai[j]]);
      if (ops[j] == Op::kInsert) appendLine(out, '+', b[bi[j]]);
    }
    i = stop;
  }
  return out;
}

}  // namespace quill::cli
