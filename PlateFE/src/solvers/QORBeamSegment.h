#pragma once
#include <memory>

class QORMathNurbsMultiForm;
class QORMathPoint;
class QORSoftwareConfiguration;
class QORTolerance;

/// The segment from iFrom to iTo as a non-rational three-dimensional curve of degree 1
/// over [iStart, iEnd] (iStart < iEnd): the starting curve of a beam deformation. Null,
/// the kernel's error flushed, when the knot vector refuses the range (iStart and iEnd
/// one parameter).
std::unique_ptr<QORMathNurbsMultiForm> QORMakeBeamSegment(QORSoftwareConfiguration* iConfig,
                                                          const QORTolerance& iTolerance,
                                                          double iStart, double iEnd,
                                                          const QORMathPoint& iFrom,
                                                          const QORMathPoint& iTo);
