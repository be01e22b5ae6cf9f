#include "system/QORError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/QORHYXOutput.h"

QORError::QORError(std::string iMessage) : _Message(std::move(iMessage)) {}
QORError::~QORError() = default;

bool QORError::IsAKindOf(const char* iClassName) const noexcept {
  return iClassName && std::strcmp(iClassName, "QORError") == 0;
}

void QORError::Throw(const char* iFile, int iLine) const {
  QORError copy(*this);
  copy.SetPlace(iFile, iLine);
  throw copy;
}

void QORError::Flush() noexcept {
  _Message.clear();
}

QORMathInputError::QORMathInputError(int iIdentifier, std::string iMessage)
    : QORError(std::move(iMessage)), _Identifier(iIdentifier) {}
QORMathInputError::~QORMathInputError() = default;

bool QORMathInputError::IsAKindOf(const char* iClassName) const noexcept {
  return (iClassName && std::strcmp(iClassName, "QORMathInputError") == 0) ||
         QORError::IsAKindOf(iClassName);
}

void QORMathInputError::Throw(const char* iFile, int iLine) const {
  QORMathInputError copy(*this);
  copy.SetPlace(iFile, iLine);
  throw copy;
}

void QORFatalError(const char* iText, const char* iFile, int iLine) {
  std::fprintf(stderr, "%s in %s at line %d\n", iText ? iText : "", iFile ? iFile : "?", iLine);
  std::fflush(stderr);
  std::abort();
}

void QORHYXnull() {
  QORHYXOutput::GetOut() << "*** ERROR : null object" << QORendl;
}
