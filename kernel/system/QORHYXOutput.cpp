#include "system/QORHYXOutput.h"

#include <fstream>
#include <iostream>
#include <ostream>

#include "system/QORDebug.h"

namespace {
QORHYXOutput& ChannelConnectedInDebug(QORHYXOutput& ioChannel) {
  if (QORHYXDebugAvailable()) ioChannel.Connect(&std::cerr);
  return ioChannel;
}
}  // namespace

QORHYXOutput& QORHYXOutput::GetOut() {
  static QORHYXOutput& channel = ChannelConnectedInDebug(*new QORHYXOutput);
  return channel;
}

QORHYXOutput& QORHYXOutput::GetStatistics() {
  static QORHYXOutput& channel = ChannelConnectedInDebug(*new QORHYXOutput);
  return channel;
}

QORHYXOutput::QORHYXOutput() = default;

QORHYXOutput::QORHYXOutput(int iKind, const char* iName, int) {
  if (iKind != 2 || !iName) return;
  auto file = std::make_unique<std::ofstream>(iName, std::ios::out | std::ios::trunc);
  if (!*file) return;
  _File = std::move(file);
  _Stream = _File.get();
}

QORHYXOutput::~QORHYXOutput() = default;

void QORHYXOutput::Connect(std::ostream* iStream) noexcept {
  _Stream = iStream;
}

void QORHYXOutput::SetPrecision(int iDigits) noexcept {
  _Precision = iDigits > 0 ? iDigits : 6;
}

template <class T>
QORHYXOutput& QORHYXOutput::Write(const T& iValue) {
  if (_Stream) *_Stream << iValue;
  return *this;
}

QORHYXOutput& QORHYXOutput::operator<<(const char* iText) {
  if (iText) Write(iText);
  return *this;
}
QORHYXOutput& QORHYXOutput::operator<<(const std::string& iText) {
  return Write(iText);
}
QORHYXOutput& QORHYXOutput::operator<<(char iChar) {
  return Write(iChar);
}
QORHYXOutput& QORHYXOutput::operator<<(int iValue) {
  return Write(iValue);
}
QORHYXOutput& QORHYXOutput::operator<<(unsigned iValue) {
  return Write(iValue);
}
QORHYXOutput& QORHYXOutput::operator<<(long iValue) {
  return Write(iValue);
}
QORHYXOutput& QORHYXOutput::operator<<(unsigned long iValue) {
  return Write(iValue);
}
QORHYXOutput& QORHYXOutput::operator<<(long long iValue) {
  return Write(iValue);
}
QORHYXOutput& QORHYXOutput::operator<<(double iValue) {
  if (_Stream) {
    const auto saved = _Stream->precision(_Precision);
    *_Stream << iValue;
    _Stream->precision(saved);
  }
  return *this;
}
QORHYXOutput& QORHYXOutput::operator<<(const void* iPointer) {
  return Write(iPointer);
}

QORHYXOutput& QORHYXOutput::EndLine() {
  if (_Stream) *_Stream << '\n' << std::flush;
  return *this;
}

QORHYXOutput& QORendl(QORHYXOutput& ioOutput) {
  return ioOutput.EndLine();
}
