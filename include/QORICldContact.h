#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

class QORMathPoint;
class QORMathVector;

/// What each point of a set imposes (points counted from 0): position, and for some
/// points a tangent plane or curvature, with tolerances and flags. Results: 0 success.
class QOR_MORVANE_API QORICldContact : public QORBaseUnknown {
 public:
  virtual short IsOrderAvailable(int iPoint, short iOrder, unsigned char* oAvailable) = 0;
  virtual short GetOrderFlag(short iOrder, unsigned char* oFlag) = 0;
  virtual short GetToleranceG0(int iPoint, double* oTol) = 0;
  virtual short GetToleranceG1(int iPoint, double* oTol) = 0;
  virtual short GetToleranceG2(int iPoint, double* oTol) = 0;
  virtual short D0(int iPoint, QORMathPoint* oPoint) = 0;
  virtual short D1(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1, QORMathVector* oD2) = 0;
  virtual short D2(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1, QORMathVector* oD2,
                   QORMathVector* oD11, QORMathVector* oD22, QORMathVector* oD12) = 0;
  virtual int GetNumberOfPoints() = 0;
  /// The fraction of the free points that the solution must hold.
  virtual double GetRatioObjective() = 0;
  unsigned char IsAKindOf(const char* iClassName) const override = 0;
  virtual short SetIsFilterable(int iPoint, const unsigned char& iFlag) = 0;
  virtual short GetIsFilterable(int iPoint, unsigned char* oFlag) = 0;
  virtual short SetIsFiltered(int iPoint, const unsigned char& iFlag) = 0;
  virtual short GetIsFiltered(int iPoint, unsigned char* oFlag) = 0;
  virtual unsigned char IsFree(int iPoint) = 0;

 protected:
  ~QORICldContact() override = default;
};
