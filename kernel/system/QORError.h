#pragma once
#include <exception>
#include <string>

#include "system/QORExport.h"
#include "system/QORSourcePath.h"

/// The kernel's error object. Kernel operations throw it (or a subclass) by value; an
/// error frame is an ordinary try/catch on `const QORError&`.
class QOR_KERNEL_API QORError : public std::exception {
 public:
  explicit QORError(std::string iMessage = {});
  ~QORError() override;
  QORError(const QORError&) = default;
  QORError& operator=(const QORError&) = default;

  const char* what() const noexcept override { return _Message.c_str(); }
  const std::string& GetMessage() const noexcept { return _Message; }

  /// The most derived class name ("QORError", "QORMathInputError", ...).
  virtual const char* GetClassName() const noexcept { return "QORError"; }
  /// True for the class name of this object or of one of its bases.
  virtual bool IsAKindOf(const char* iClassName) const noexcept;

  /// Records where the error was raised and throws a copy of the most derived object.
  [[noreturn]] virtual void Throw(const char* iFile, int iLine) const;

  const char* GetFile() const noexcept { return _File; }
  int GetLine() const noexcept { return _Line; }

  /// Disposes of a caught or handed-back error: it carries no message afterwards.
  void Flush() noexcept;

 protected:
  void SetPlace(const char* iFile, int iLine) noexcept {
    _File = iFile;
    _Line = iLine;
  }

 private:
  std::string _Message;
  const char* _File = nullptr;
  int _Line = 0;
};

/// Bad input to a mathematical operation: an invalid order, a division by zero, a
/// non-finite coordinate. The identifier names the refusing component (0x20004 in the
/// energy, 0x20007 in the constraint containers).
class QOR_KERNEL_API QORMathInputError : public QORError {
 public:
  explicit QORMathInputError(int iIdentifier = 0, std::string iMessage = {});
  ~QORMathInputError() override;
  QORMathInputError(const QORMathInputError&) = default;
  QORMathInputError& operator=(const QORMathInputError&) = default;

  const char* GetClassName() const noexcept override { return "QORMathInputError"; }
  bool IsAKindOf(const char* iClassName) const noexcept override;
  [[noreturn]] void Throw(const char* iFile, int iLine) const override;

  int GetIdentifier() const noexcept { return _Identifier; }

 private:
  int _Identifier = 0;
};

/// Ends the process: writes "<text> in <file> at line <line>" on standard error and
/// aborts. For broken preconditions only, never for data.
[[noreturn]] QOR_KERNEL_API void QORFatalError(const char* iText, const char* iFile, int iLine);

/// The handler for a missing object: reports on the trace channel and returns.
QOR_KERNEL_API void QORHYXnull();

/// A precondition whose failure ends the process with "AssertionFailed:<condition>".
#define QOR_REQUIRE(condition)        \
  ((condition) ? static_cast<void>(0) \
               : QORFatalError("AssertionFailed:" #condition, QORReportPath(__FILE__), __LINE__))

/// An internal invariant, checked only in builds with library assertions on.
#if defined(QOR_ASSERTIONS)
#define QOR_ASSERT(condition) QOR_REQUIRE(condition)
#else
#define QOR_ASSERT(condition) static_cast<void>(0)
#endif
