#pragma once

class QORMathNurbsBipar;
class QORMathPoint;
class QORMathSetOfPointsND;
class QORSoftwareConfiguration;

/// Rebuilds the control net of a B-spline surface outside bands of pole rows that stay as
/// they are. The caller names sides of the parameter domain, each with a number of extra
/// pole rows along it; the other poles are computed again so that the net stays smooth:
/// with one band, as the net of least discrete bending energy; with two adjacent bands,
/// by a plate deformation that pulls the free corner towards its old pole.
///
/// Sides: 1 u low, 2 v low, 3 u high, 4 v high. Corners: 1 (u low, v low), 2 (u low,
/// v high), 3 (u high, v low), 4 (u high, v high). Pole (i, j), i along U and j along V
/// from 0, has the index i·nV + j of the form's pole array.
///
/// Use: CreateExtrapFromBand, AddRowConstraint once per kept side, Run once, then
/// GetResult and GetBoundaryData; delete.
class QORMathExtrapFromBand {
 public:
  virtual ~QORMathExtrapFromBand() = default;

  /// Keeps the side's pole rows 0..iNbRows (iNbRows + 1 rows) as they are.
  /// @return 0; 1 for a side outside 1..4 (" IndexRow incorrecte!"), a fifth band
  /// (" Trop de contraintes!") or a side already given (" Cote deja contraint!").
  virtual int AddRowConstraint(int iSide, int iNbRows) = 0;
  /// Computes the result net.
  /// @return 0 (also when the plate solve gave nothing: the result is then the unchanged
  /// copy); 1 on a second run (" ReRun interdit!") or a failed factorisation; 2 without
  /// a band or with two opposite bands (" Missing Case "); 666 for a band wider than the
  /// net (" ABW !").
  virtual int Run() = 0;
  /// The discrete bending energy of the input net (iResult 0) or of the result net, each
  /// over its own poles; 0.0 when that surface is missing.
  virtual double GetEnergy(unsigned char iResult) = 0;
  /// Hands the result over (the extrapolator forgets it); null before a run or after a
  /// first call.
  virtual QORMathNurbsBipar* GetResult() = 0;
  /// oPoint = the input pole of the single free corner (zero unless there was one).
  /// @return 0.
  virtual int GetCornerPoint(QORMathPoint& oPoint) = 0;
  /// The path of the new boundary in the parameter domain: points oA (u, v), their
  /// directions oB and second derivatives oG (2D sets), the points of the input surface
  /// along it oD (3D, corner case only; null otherwise), one parameter per point and one
  /// signed side code per piece (a negative code: the piece runs against its side). The
  /// sets and the parameters (new[]) belong to the caller.
  /// @return 0; 3 for an unknown case (" Invalide Case Number :"); 666 without input;
  /// 999 for a sampling below 1 point.
  virtual int GetBoundaryData(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                              QORMathSetOfPointsND*& oG, QORMathSetOfPointsND*& oD,
                              double*& oParams, int* oSides) = 0;
};

/// A new extrapolator of iSurface, which must outlive it; owned by the caller. From the
/// version level ExtendPCCM_Level1 of iConfig the corner boundary has 41 points, else 9.
/// @return null for a null surface or when memory runs out.
QORMathExtrapFromBand* CreateExtrapFromBand(QORMathNurbsBipar* iSurface,
                                            QORSoftwareConfiguration* iConfig);
