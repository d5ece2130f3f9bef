#include <signal.h>
#include <unistd.h>

#include <cstddef>

#include "platform/interrupt_cleanup.h"

namespace quill::platform {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// What each signal did before: the default, or a handler of the same kind.
struct sigaction previous[std::size(kInterrupts)];

void unlinkFile(const char* path) { ::unlink(path); }

// Removes the files, then gives the signal to what handled it before (the
// default ends the process); the signal is not blocked within the handler
// (SA_NODEFER), so it arrives at once.
void onInterrupt(int signal) {
  removeNamedFiles(unlinkFile);
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    if (kInterrupts[i] == signal) ::sigaction(signal, &previous[i], nullptr);
  }
  ::raise(signal);
}

}  // namespace

void installInterruptHandlers() noexcept {
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    struct sigaction current {};
    if (::sigaction(kInterrupts[i], nullptr, &current) != 0) continue;
    // A signal ignored or handled by the program itself is left as it is;
    // one with a handler like this one (SA_RESETHAND | SA_NODEFER, from
    // another module's copy) is chained.
    const bool ours = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler != SIG_DFL &&
                      current.sa_handler != SIG_IGN && (current.sa_flags & SA_NODEFER) != 0;
    if (current.sa_handler != SIG_DFL && !ours) continue;
    previous[i] = current;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    ::sigaction(kInterrupts[i], &action, nullptr);
  }
}

}  // namespace quill::platform
