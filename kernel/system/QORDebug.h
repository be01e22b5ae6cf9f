#pragma once
#include <string>

#include "system/QORExport.h"

/// Whether debugging is available: true when QOR_DEBUG=1 is in the environment. The
/// debug switches of the library are read only when it is. Usable during static
/// initialisation.
QOR_KERNEL_API bool QORHYXDebugAvailable();

/// Environment reads. They do not depend on the availability of debugging: callers
/// that must respect it test QORHYXDebugAvailable() first. Usable during static
/// initialisation.
class QOR_KERNEL_API QORMathDebug {
 public:
  /// The integer value of the variable iName; 0 when it is unset or not an integer.
  static int _integerGetEnv(const char* iName);
  /// The floating value of the variable iName; iDefault when unset or not a number.
  static double _doubleGetEnv(const char* iName, double iDefault = 0.0);
  /// The text of the variable iName; empty when unset.
  static std::string _stringGetEnv(const char* iName);
  /// Whether the variable iName is set, to anything.
  static bool _isSetEnv(const char* iName);
};
