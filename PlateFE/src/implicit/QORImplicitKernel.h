#pragma once
// What the two implicit extractors share: the normalisation of distances, the mixed
// kernel they install and the names of their debug files.
#include <string>

class QORMathMarshExternSolElem;
class QORTolerance;

/// Cf, which divides distances by the kernel's range: size / range for data of diagonal
/// iSize, at least 0.001, and 0.001 without a positive range.
double QORImplicitKernelCf(double iSize, double iRange);

/// The mixed kernel: the energy-type-16 element of degree 3 on [0, 2000], its energies
/// normalised by 50, built under a configuration of its own. One reference, the
/// caller's; null when its solve fails.
QORMathMarshExternSolElem* QORImplicitMixedElement(const QORTolerance* iTol);

/// The path of a debug file up to its number: the recorder's directory, prefix and
/// extra names, then iClass and "_".
std::string QORImplicitDebugBase(const char* iClass);
