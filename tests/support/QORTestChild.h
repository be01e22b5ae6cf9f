#pragma once
// A piece of work run in a child process of its own, killed after a time limit, so that a
// crash or an endless loop is told rather than suffered, and the child's peak memory.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <type_traits>

namespace qortest {

/// How the child ended and what it handed back.
template <class T>
struct ChildOutcome {
  bool finished = false;  ///< the child handed back its value and exited
  bool threw = false;     ///< an exception left iWork
  int signal = 0;         ///< the signal that ended it otherwise (SIGALRM: the time limit)
  /// The child's largest resident size; a forked child counts the pages it still shares
  /// with the parent, so this is an upper bound of what the work itself took.
  long peakKilobytes = 0;
  T value{};
};

/// The exit status of a child whose work threw.
inline constexpr int kThrew = 3;

/// A child's time limit set for an optimised build, in the build at hand: the sanitizers'
/// instrumentation runs the same work an order of magnitude slower, and a limit that
/// catches a hang must not catch that.
inline constexpr unsigned ChildSeconds(unsigned iOptimised) {
#if defined(__SANITIZE_ADDRESS__)
  return 10 * iOptimised;
#else
  return iOptimised;
#endif
}

/// Runs iWork in a forked child that gets SIGALRM after iSeconds; T is plain data. An
/// exception that leaves iWork ends the child without a value.
template <class T>
ChildOutcome<T> RunInChild(const std::function<T()>& iWork, unsigned iSeconds) {
  static_assert(std::is_trivially_copyable_v<T>);
  ChildOutcome<T> out;
  int channel[2];
  if (pipe(channel) != 0) return out;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    alarm(iSeconds);
    T value{};
    try {
      value = iWork();
    } catch (...) {
      _exit(kThrew);
    }
    const char* bytes = reinterpret_cast<const char*>(&value);
    std::size_t written = 0;
    while (written < sizeof value) {
      const ssize_t w = write(channel[1], bytes + written, sizeof value - written);
      if (w <= 0) break;
      written += static_cast<std::size_t>(w);
    }
    _exit(0);
  }
  close(channel[1]);
  std::size_t got = 0;
  char* bytes = reinterpret_cast<char*>(&out.value);
  while (child > 0 && got < sizeof out.value) {
    const ssize_t r = read(channel[0], bytes + got, sizeof out.value - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  close(channel[0]);
  if (child <= 0) return out;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  out.peakKilobytes = usage.ru_maxrss;
  out.finished = got == sizeof out.value && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  out.threw = WIFEXITED(status) && WEXITSTATUS(status) == kThrew;
  out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return out;
}

}  // namespace qortest
