#pragma once
#include <array>
#include <optional>
#include <vector>

#include "QORMorvaneExport.h"
#include "QORPowerCldPolygon.h"

class QORMathVector;

/// A cloud of points for the plate: n points counted from 0 with their position
/// tolerances, (u, v), flags (filterable, filtered, (u, v) defined, out of tolerance,
/// free) and, for some points, a tangent plane given by two vectors (a G1 point).
///
/// Normalisation: once Normalize3D has run, reads of coordinates, tolerances and
/// vectors go through (stored + translation) × scale; stored values never change.
/// Getters preset their outputs (1e25 for coordinates and parameters, 1e10 for a
/// tolerance, 0 for flags) before their checks.
class QOR_MORVANE_API QORIPowerCldPolygon : public QORPowerCldPolygon {
 public:
  int GetNumberOfPoints() const override { return _NumberOfPoints; }
  int SetTolerancesG0(int iPoint, double iTol) override;
  int ToleranceG0(int iPoint, double& oTol) const override;
  int GetPoint(int iPoint, double& oX, double& oY, double& oZ) const override;
  int GetPoint(int iPoint, QORMathPoint* oPoint) const override;
  /// Stores raw coordinates, even while normalised.
  int SetPoint(int iPoint, double iX, double iY, double iZ) override;
  int SetIsFilterable(int iPoint, unsigned char iFlag) override;
  int GetIsFilterable(int iPoint, unsigned char& oFlag) const override;
  int SetIsFiltered(int iPoint, unsigned char iFlag) override;
  int GetIsFiltered(int iPoint, unsigned char& oFlag) const override;
  int SetUV(int iPoint, double iU, double iV) override;
  int GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) const override;
  /// A non-zero iNotFree makes the point not free; 0 frees it again.
  int SetIsNotFree(int iPoint, unsigned char iNotFree) override;
  /// True until the first SetIsNotFree, and on an error.
  unsigned char IsFree(int iPoint) const override;
  /// Centres the box of the raw points on the origin and scales its half-diagonal to
  /// iSize. @return the summed codes of the reads; 1 (" division invalide") when the
  /// scale would not be finite, coincident points included.
  int Normalize3D(double iSize) override;
  unsigned char IsG1(int iPoint) const override;
  /// True for "QORIPowerCldPolygon".
  unsigned char IsAKindOf(const char* iClassName) const override;

  unsigned char IsValid() const { return _Valid; }
  /// The common angular tolerance, whatever the index. @return 0.
  int ToleranceG1(int iPoint, double& oTol) const;
  int SetD1(int iPoint, const QORMathVector& iD1, const QORMathVector& iD2);
  /// @return 1 when the point is not G1.
  int D1(int iPoint, QORMathVector& oD1, QORMathVector& oD2) const;
  int GetIsOutOfTolerance(int iPoint, unsigned char& oFlag) const;
  int SetIsOutOfTolerance(int iPoint, unsigned char iFlag);
  int ResetUV();
  /// The scale and translation of an active normalisation; 1 (" Normalze Is not Active ")
  /// otherwise.
  int GetTransfo(double& oScale, double& oTx, double& oTy, double& oTz) const;
  int DesactivateNormalize3D();

 protected:
  QORIPowerCldPolygon() = default;
  ~QORIPowerCldPolygon() override;

  int Init(int iNumberOfPoints);
  int InitG1(int iNumberOfG1);
  int InitIsFree();
  void CleanG1Tools();
  unsigned char IsValidIx(int iPoint) const;

  /// One bit per point: n/8 + 1 bytes, point i at bit i mod 8 of byte i/8.
  class BitSet {
   public:
    void Fill(int iCount, bool iValue);
    bool Exists() const { return !_Bytes.empty(); }
    bool Get(int i) const { return (_Bytes[i / 8] >> (i % 8)) & 1; }
    void Set(int i, bool iValue);

   private:
    std::vector<unsigned char> _Bytes;
  };
  using Vector3 = std::array<double, 3>;

  double _ToleranceG1 = 0.5;
  double _Translation[3] = {0.0, 0.0, 0.0};
  double _Scale = 1.0;
  std::vector<double> _UV;
  std::vector<double> _TolerancesG0;
  std::vector<double> _Coordinates;
  BitSet _Filterable, _Filtered, _UVDefined, _OutOfTolerance, _Free;
  std::vector<std::optional<Vector3>> _FirstD1, _SecondD1;
  int _NumberOfPoints = 0;
  unsigned char _Valid = 0;
  unsigned char _NormalizationActive = 0;

 private:
  int GetFlag(const BitSet& iSet, int iPoint, unsigned char& oFlag) const;
  int SetFlag(BitSet& ioSet, int iPoint, unsigned char iFlag);
  void RawPoint(int iPoint, double oXYZ[3]) const;
};
