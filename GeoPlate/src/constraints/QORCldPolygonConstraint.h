#pragma once
#include <array>
#include <vector>

#include "GeoPlate/src/constraints/QORICldConstraint.h"

/// The constraint of a cloud of points: it gathers one pinpoint array per point (hard
/// points apart) and one array of two tangency constraints per G1 point, and loads the
/// pinpoints into the plate as one grouped array per kind.
class QORCldPolygonConstraint final : public QORICldConstraint {
 public:
  /// References the three objects (nulls allowed, no kind check).
  QORCldPolygonConstraint(QORICldLocation* iLoc, QORICldContact* iContact, QORICldContact* iSecond);
  ~QORCldPolygonConstraint() override;
  QORCldPolygonConstraint(const QORCldPolygonConstraint&) = delete;
  QORCldPolygonConstraint& operator=(const QORCldPolygonConstraint&) = delete;

  /// Only a cloud's location and contacts are accepted.
  short SetLocation(QORICldLocation* iLoc) override;
  short SetContact(QORICldContact* iContact) override;
  short SetSecondContact(QORICldContact* iContact) override;
  QORICldContact* GetContact() override { return _Contact; }
  QORICldContact* GetSecondContact() override { return _SecondContact; }
  QORICldLocation* GetLocation() override { return _Location; }
  int GetNumberOfPoints() override;
  void SetMode(short iMode) override { _Mode = iMode; }
  /// An array of exactly two constraints; both tolerances sin(iAngle/2) × the cloud's
  /// scale (iAngle in radians).
  short AddLSCArray(QORIMathPlateLScalarCArray* iArray, double iAngle) override;
  short AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                    unsigned char iHard) override;
  short GetSlideUV(int, double&, double&) override;
  /// Groups each list into one array and hands them over; the lists then keep only the
  /// grouped arrays. " Pb de tol des ppcs" when the counts and tolerances disagree.
  short LoadInPlateFE(QORMathPlateFE* iPlateFE) override;
  /// The gathered arrays only.
  short LoadInPlateSolver(QORMathPlateSolver* iSolver) override;
  PPCList* GetPPCArrays() override { return &_PPCArrays; }
  short GetIsExcluded(int iPoint, unsigned char* oFlag) override;
  short SetIsExcluded(int iPoint, unsigned char iFlag) override;
  short GetUVToReset(int, unsigned char* oFlag) override;
  short SetUVToReset(int, unsigned char) override { return 0; }
  short SetSlideUV(int, double, double) override;
  short SetSlideParameters(double, int) override;
  short Refresh() override;
  short ResetLoadedArrays() override;
  short ResetFilterTools() override;
  short SetIsFiltered(int iPoint, const unsigned char& iFlag) override;
  short GetIsFiltered(int iPoint, unsigned char* oFlag) override;
  short GetIsFilterable(int iPoint, unsigned char* oFlag) override;
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  /// The pinpoints of a list, their count and their tolerances.
  struct Gathered {
    PPCList* arrays;
    int* count;
    std::vector<double>* tolerances;
  };
  short Group(Gathered iList, QORIMathPlatePPCArray*& oArray, std::vector<double>& oTolerances);
  short LoadLinearScalar(QORMathPlateFE& ioPlateFE);
  short MakeExcludedFlags();
  short CheckPoint(int iPoint);

  PPCList _PPCArrays, _HardPPCArrays;
  QORList<QORIMathPlateLScalarCArray*> _LSCArrays;
  std::vector<std::array<double, 2>> _LSCTolerances;
  std::vector<double> _PPCTolerances, _HardPPCTolerances;
  QORICldLocation* _Location = nullptr;
  QORICldContact* _Contact = nullptr;
  QORICldContact* _SecondContact = nullptr;
  int _NbPPCs = 0;
  int _NbHardPPCs = 0;
  short _Mode = 0;
  std::vector<unsigned char> _Excluded;
};
