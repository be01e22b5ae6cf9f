#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "system/QORExport.h"

/// A text output channel. The trace and the statistics channels go nowhere until the
/// host connects a std::ostream; QOR_DEBUG=1 in the environment connects both to
/// standard error. Insertions on an unconnected channel cost a test and nothing else.
class QOR_KERNEL_API QORHYXOutput {
 public:
  /// The trace channel: diagnostics and reports.
  static QORHYXOutput& GetOut();
  /// The statistics channel, separate from the trace channel.
  static QORHYXOutput& GetStatistics();

  QORHYXOutput();
  /// An output on a file: kind 2 writes the file iName (created anew); the mode is
  /// unused. A file that cannot be opened leaves the output unconnected.
  QORHYXOutput(int iKind, const char* iName, int iMode);
  ~QORHYXOutput();
  QORHYXOutput(const QORHYXOutput&) = delete;
  QORHYXOutput& operator=(const QORHYXOutput&) = delete;

  /// Connects the channel to iStream (null: nowhere). The stream must outlive it.
  void Connect(std::ostream* iStream) noexcept;
  bool IsConnected() const noexcept { return _Stream != nullptr; }
  /// The stream the channel writes to; null when unconnected.
  std::ostream* GetStream() const noexcept { return _Stream; }

  /// Significant digits of the doubles written; 6 at first.
  void SetPrecision(int iDigits) noexcept;
  int GetPrecision() const noexcept { return _Precision; }

  QORHYXOutput& operator<<(const char* iText);
  QORHYXOutput& operator<<(const std::string& iText);
  QORHYXOutput& operator<<(char iChar);
  QORHYXOutput& operator<<(int iValue);
  QORHYXOutput& operator<<(unsigned iValue);
  QORHYXOutput& operator<<(long iValue);
  QORHYXOutput& operator<<(unsigned long iValue);
  QORHYXOutput& operator<<(long long iValue);
  QORHYXOutput& operator<<(double iValue);
  QORHYXOutput& operator<<(const void* iPointer);
  QORHYXOutput& operator<<(QORHYXOutput& (*iManipulator)(QORHYXOutput&)) {
    return iManipulator(*this);
  }

  /// Writes a line end and flushes.
  QORHYXOutput& EndLine();

 private:
  // Every insertion but that of a double, which applies the precision.
  template <class T>
  QORHYXOutput& Write(const T& iValue);

  std::ostream* _Stream = nullptr;
  std::unique_ptr<std::ostream> _File;
  int _Precision = 6;
};

/// The line end: `QORHYXOutput::GetOut() << "text" << QORendl;`.
QOR_KERNEL_API QORHYXOutput& QORendl(QORHYXOutput& ioOutput);
