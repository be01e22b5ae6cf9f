// The results report that closes a run: the reached flags, the report on the output
// channel and the statistics block.
#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "QORFillingDebugOptions.h"
#include "QORMathPlateFE.h"
#include "geometry/QORNurbsSurface.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"

namespace {
const char* const kStars = "*********************************";
}  // namespace

// The sizes of a NURBS result that the report prints; -1 energy and 0 counts otherwise.
struct QORBuildPlateDeformImp::ResultSizes {
  int degreeU = 0, degreeV = 0, spansU = 0, spansV = 0, poles = 0;
  double energy = -1.0;
};

void QORBuildPlateDeformImp::PrintResultReport(QORSurface* iSurf, double iG0, double iG1,
                                               double iG2, unsigned char iG0Ok, unsigned char iG1Ok,
                                               unsigned char iG2Ok, unsigned char iInteriorG0Ok) {
  PrintReachedDeviations(iG0, iG1, iG2, iG0Ok, iG1Ok, iG2Ok, iInteriorG0Ok);
  const int nbC2 = static_cast<int>(_ImposedKnotsU.size());
  PrintFillCounts(nbC2, iG0Ok && iG1Ok);
  const ResultSizes sizes = PrintResultSizes(iSurf);
  if (_Statistics) PrintResultStatistics(iG0, iG1, iG2, sizes, nbC2);
}

// The measured deviations against the tolerances; the verdicts become the reached flags.
void QORBuildPlateDeformImp::PrintReachedDeviations(double iG0, double iG1, double iG2,
                                                    unsigned char iG0Ok, unsigned char iG1Ok,
                                                    unsigned char iG2Ok,
                                                    unsigned char iInteriorG0Ok) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (_myVerbose) out << kStars << "\n";
  out << "Bilan des resultats  CodeLevel= " << _level << "\n";
  if (_myVerbose) out << kStars << "\n";
  out << "erreur reelle G0 du resultat " << iG0
      << (iG0Ok ? "   C'est OK " : "   C'est insuffisant ") << "\n";
  _G0Reached = iG0Ok;
  // The interior status is recorded whatever the trace: a quiet run with the interior
  // tolerance must not report G0 reached by default.
  if (_myVerbose)
    out << (iInteriorG0Ok ? "  - Statut G0 Interne :  C'est OK "
                          : "  - Statut G0 Interne :  C'est insuffisant ")
        << "\n";
  _InteriorG0Reached = iInteriorG0Ok;
  if (QORFillingDebugOptions::_WithInteriorTol == 1) _G0Reached = _InteriorG0Reached;
  out << "erreur reelle G1 du resultat " << iG1 << (iG1Ok ? " C'est OK " : " C'est insuffisant ! ")
      << "\n";
  _G1Reached = iG1Ok;
  out << "erreur reelle G2 du resultat  " << iG2 << (iG2Ok ? " C'est OK " : " C'est insuffisant ! ")
      << "\n";
  _G2Reached = iG2Ok;
}

// The C2 discontinuities and the incompatibilities the fill lives with, then its verdict.
void QORBuildPlateDeformImp::PrintFillCounts(int iNbC2, bool iG0G1Ok) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (iNbC2)
    out << "DiscC2 : Fill avec " << iNbC2 << " discontinuites C2"
        << "\n";
  if (_NbG0G0Incompatibilities)
    out << "IG0G0 : Fill avec " << _NbG0G0Incompatibilities << " incompatibilites G0G0"
        << "\n";
  if (_NbG0G1Incompatibilities)
    out << "IG0G1 : Fill avec " << _NbG0G1Incompatibilities << " incompatibilites G0G1"
        << "\n";
  if (_NbG1G1Incompatibilities)
    out << "IG1G1 : Fill avec " << _NbG1G1Incompatibilities << " incompatibilites G1G1"
        << "\n";
  out << (iG0G1Ok ? "Fill G0 et G1 OK" : "Fill G0 ou G1 KO") << "\n";
}

// The degrees, spans, poles and final energy of a NURBS result, printed when verbose; the
// statistics read them, unmeasured otherwise.
QORBuildPlateDeformImp::ResultSizes QORBuildPlateDeformImp::PrintResultSizes(QORSurface* iSurf) {
  ResultSizes sizes;
  auto* nurbs = dynamic_cast<QORNurbsSurface*>(iSurf);
  if (!_myVerbose || !nurbs || !nurbs->GetKnotVectorU() || !nurbs->GetKnotVectorV()) return sizes;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  sizes.degreeU = nurbs->GetDegreeU();
  sizes.degreeV = nurbs->GetDegreeV();
  sizes.spansU = nurbs->GetKnotVectorU()->GetNumberOfArcs();
  sizes.spansV = nurbs->GetKnotVectorV()->GetNumberOfArcs();
  sizes.poles = nurbs->GetNumberOfCPsU() * nurbs->GetNumberOfCPsV();
  out << "Degrees " << sizes.degreeU << " x " << sizes.degreeV << "\n";
  out << " GeoPlate Final Spans : " << sizes.spansU << " x : " << sizes.spansV << "\n";
  out << " GeoPlate Final Nb Ctrl Points : " << sizes.poles << "\n";
  if (_myPlateFE) {
    sizes.energy = _myPlateFE->GetFinalEnergy();
    out << "FE Level :" << _myPlateFE->GetCodeLevel() << "\n";
    out << " GeoPlate PlateFE Energy Final :" << sizes.energy << "\n";
  }
  out << kStars << "\n";
  return sizes;
}

// The statistics block of the level: final deviations, sizes and incompatibilities.
void QORBuildPlateDeformImp::PrintResultStatistics(double iG0, double iG1, double iG2,
                                                   const ResultSizes& iSizes, int iNbC2) {
  QORHYXOutput& stat = QORHYXOutput::GetStatistics();
  stat << "++++++  Bilan du Level = " << _level << " ++++++++++++++++++++++++"
       << "\n";
  stat << "Max_Final_G0: " << iG0 << "\n";
  stat << "Max_Final_G1: " << iG1 << "\n";
  stat << "Max_Final_G2: " << iG2 << "\n";
  stat << "PlateFE_Energy_Final: " << iSizes.energy << "\n";
  stat << "GeoPlate Final_Nb_U: " << iSizes.spansU << "\n";
  stat << "GeoPlate Final_Nb_V: " << iSizes.spansV << "\n";
  stat << "GeoPlate_Final_Nb_Spans: " << iSizes.spansU * iSizes.spansV << "\n";
  stat << "GeoPlate_Final_Nb_Ctrl_Points: " << iSizes.poles << "\n";
  stat << "NumberOfAllPoints: " << _myNbCloudPoints << "\n";
  stat << "RatioMax_Final: " << GetRatioMax() << "\n";
  stat << "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++"
       << "\n";
  stat << "Incompatibilites G0G0: " << _NbG0G0Incompatibilities << "\n";
  stat << "Incompatibilites G0G1: " << _NbG0G1Incompatibilities << "\n";
  stat << "Incompatibilites G1G1: " << _NbG1G1Incompatibilities << "\n";
  stat << "DiscontinuitesC2: " << iNbC2 << "\n";
  stat << "All_Incompatibilites: "
       << _NbG0G0Incompatibilities + _NbG0G1Incompatibilities + _NbG1G1Incompatibilities << "\n";
}
