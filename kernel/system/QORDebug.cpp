#include "system/QORDebug.h"

#include <cerrno>
#include <cstdlib>

bool QORHYXDebugAvailable() {
  return QORMathDebug::_integerGetEnv("QOR_DEBUG") == 1;
}

int QORMathDebug::_integerGetEnv(const char* iName) {
  const char* text = iName ? std::getenv(iName) : nullptr;
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || value < -2147483647L - 1 || value > 2147483647L) return 0;
  return static_cast<int>(value);
}

double QORMathDebug::_doubleGetEnv(const char* iName, double iDefault) {
  const char* text = iName ? std::getenv(iName) : nullptr;
  if (!text || !*text) return iDefault;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end == text ? iDefault : value;
}

std::string QORMathDebug::_stringGetEnv(const char* iName) {
  const char* text = iName ? std::getenv(iName) : nullptr;
  return text ? std::string(text) : std::string();
}

bool QORMathDebug::_isSetEnv(const char* iName) {
  return iName && std::getenv(iName) != nullptr;
}
