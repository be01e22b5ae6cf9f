#pragma once
// The error frame at the door of an exported operation: whatever a kernel call below
// throws, the caller gets the operation's own failure and the host process goes on.
#include <exception>
#include <utility>

#include "system/QORError.h"

/// Runs iCall and returns its result; a kernel error is flushed, and it, exhausted
/// memory or any other exception become iFailure (a code, or a null result).
template <class Result, class Call>
Result QORCallInFrame(Result iFailure, Call&& iCall) noexcept {
  try {
    return std::forward<Call>(iCall)();
  } catch (QORError& error) {
    error.Flush();
  } catch (...) {  // std::bad_alloc and every other exception alike
  }
  return iFailure;
}

/// The same, with iCleanUp run after an exception and before iFailure is answered: it
/// undoes what the interrupted call left half made. iCleanUp must not throw.
template <class Result, class Call, class CleanUp>
Result QORCallInFrame(Result iFailure, Call&& iCall, CleanUp&& iCleanUp) noexcept {
  try {
    return std::forward<Call>(iCall)();
  } catch (QORError& error) {
    error.Flush();
  } catch (...) {
  }
  std::forward<CleanUp>(iCleanUp)();
  return iFailure;
}

/// The same for an operation that answers nothing: the exception ends it quietly.
template <class Call>
void QORCallInFrame(Call&& iCall) noexcept {
  try {
    std::forward<Call>(iCall)();
  } catch (QORError& error) {
    error.Flush();
  } catch (...) {
  }
}
