/*
 * Fits an implicit field to scattered valued points and turns its levels into triangle meshes. The
 * setters only check and store their arguments. Run reads the points, anisotropy, kernel or order
 * and tolerance to build the field, while an extraction reads the closure mode, box and cell
 * settings, so changes to the first group wait for the next Run and changes to the second for the
 * next extraction. Run must succeed before a level is meshed or values are evaluated. The field
 * and the last mesh are held by shared pointers and handed to the implicit function object given
 * to callers.
 */
#include "engines/QORMathIsoMeshExtractor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engines/QORMathImplicit3DFunc.h"
#include "engines/QORMathIsoField.h"
#include "engines/QORMathIsoMeshExtractorState.h"
#include "engines/QORMathIsoMesher.h"
#include "engines/QORMathMarshExternSolElem.h"
#include "math/QORMathTransformation.h"
#include "system/QORHYXOutput.h"

namespace {

constexpr double kDefaultToleranceRatio = 1e-6;   // of the largest |value|
constexpr double kBoxMargin = 0.25;               // of the diagonal, on each side
constexpr double kDefaultCellRatio = 1.0 / 48.0;  // of the diagonal
// These two bounds apply to the automatic cell size only. A positive option A is not raised to 16
// cells: a size equal to the longest side gives a single cell.
constexpr int kMinCellsOnLongestSide = 16;
constexpr int kMaxCellsOnLongestSide = 96;
// A cell size given as option A is followed, up to this many cells on a side.
constexpr int kMaxCellsPerSide = 256;
// Absorbs rounding in the division: a quotient of 48.0000000001 would be rounded up to 49 cells,
// but less 1e-6 it gives 48.
constexpr double kCellRounding = 1e-6;  // a side within this part of a cell of n cells has n

bool Finite(double v) {
  return std::isfinite(v);
}

}  // namespace

// Both state objects exist from construction on, so the other methods dereference them without a
// test.
QORMathIsoMeshExtractor::QORMathIsoMeshExtractor()
    : _Options(std::make_unique<Options>()), _Kernel(std::make_unique<Kernel>()) {}

// Defined here because Options and Kernel are incomplete in the class header, and unique_ptr needs
// their full types to delete them. Deleting the Kernel also releases its element.
QORMathIsoMeshExtractor::~QORMathIsoMeshExtractor() = default;

QORMathIsoMeshExtractor* QORMathIsoMeshExtractor::MathIsoMeshExtractor(const QORMathPoint* iPoints,
                                                                       const double* iValues,
                                                                       int iNb) {
  // Null arrays are accepted only with a zero count. The values are not tested for finiteness
  // here; that is left to the fit.
  if (iNb < 0 || (iNb > 0 && (!iPoints || !iValues))) return nullptr;
  try {
    auto* extractor = new QORMathIsoMeshExtractor();
    extractor->_Points.assign(iPoints, iPoints + iNb);
    extractor->_Values.assign(iValues, iValues + iNb);
    return extractor;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A NaN or infinite value returns 1 and leaves the slot as it was, so the former setting stays in
// force.
int QORMathIsoMeshExtractor::StoreOnly(double iValue, double& oSlot) {
  if (!Finite(iValue)) return 1;
  oSlot = iValue;
  return 0;
}

int QORMathIsoMeshExtractor::SetClosureMode(int iMode) {
  if (iMode < -1 || iMode > 1) return 1;
  _Options->closure = iMode;
  return 0;
}
int QORMathIsoMeshExtractor::ActivateOptionF(bool iOn) {
  // The comma operator stores the flag first and then yields 0, the success code.
  return _Options->optionF = iOn, 0;
}
int QORMathIsoMeshExtractor::ActivateOptionG(bool iOn) {
  return _Options->optionG = iOn, 0;
}
int QORMathIsoMeshExtractor::SetThresholdLength(double iLength) {
  return StoreOnly(iLength, _Options->thresholdLength);
}
int QORMathIsoMeshExtractor::SetOptionD(unsigned char iValue) {
  return _Options->optionD = iValue, 0;
}
void QORMathIsoMeshExtractor::SetOptionI(int iValue) {
  _Options->optionI = iValue;
}
int QORMathIsoMeshExtractor::GetOptionI() const {
  return _Options->optionI;
}
int QORMathIsoMeshExtractor::GetClosureMode() const {
  return _Options->closure;
}
bool QORMathIsoMeshExtractor::IsOptionH() const {
  return false;
}
int QORMathIsoMeshExtractor::SetOptionB(double iValue) {
  return StoreOnly(iValue, _Options->optionB);
}
int QORMathIsoMeshExtractor::SetOptionC(double iValue) {
  return StoreOnly(iValue, _Options->optionC);
}
int QORMathIsoMeshExtractor::SetOptionJ(int iValue) {
  return _Options->optionJ = iValue, 0;
}
int QORMathIsoMeshExtractor::SetOptionK(int iValue) {
  return _Options->optionK = iValue, 0;
}

int QORMathIsoMeshExtractor::SetOptionA(const double& iCellSize, double iSecond, double iThird) {
  // All three values are tested before the first is stored, so a refused call changes nothing.
  // Zero or a negative cell size is accepted and selects the automatic size in Grid.
  if (!Finite(iCellSize) || !Finite(iSecond) || !Finite(iThird)) return 1;
  _Options->optionA = iCellSize, _Options->optionA2 = iSecond, _Options->optionA3 = iThird;
  return 0;
}

// A box that is not empty needs a positive extent on each axis, so a flat one is refused and the
// former box kept. The negated comparison also catches NaN.
int QORMathIsoMeshExtractor::SetBox(const QORMathBox& iBox) {
  if (!iBox.IsEmpty()) {
    const QORMathPoint lo = iBox.GetLow(), hi = iBox.GetHigh();
    for (int a = 0; a < 3; ++a)
      if (!Finite(lo[a]) || !Finite(hi[a]) || !(hi[a] > lo[a])) return 1;
  }
  _Options->box = iBox;
  return 0;
}

int QORMathIsoMeshExtractor::SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2,
                                           double iAngle3, double iX) {
  // Written as !(x > 0) so that NaN fails too. A zero factor would make the matrix singular, and
  // Frame could not invert it.
  if (!(iA > 0.0) || !(iB > 0.0) || !Finite(iA) || !Finite(iB) || !Finite(iAngle1) ||
      !Finite(iAngle2) || !Finite(iAngle3) || !Finite(iX))
    return 1;
  _Options->anisotropyA = iA, _Options->anisotropyB = iB, _Options->anisotropyX = iX;
  _Options->anglesDeg = {iAngle1, iAngle2, iAngle3};
  return 0;
}

int QORMathIsoMeshExtractor::SetKernelOrder(int iOrder) {
  // The order is stored even while a kernel is installed, but Run reads it only when none is.
  if (iOrder != 2 && iOrder != 3) return 1;
  _Options->order = iOrder;
  return 0;
}

int QORMathIsoMeshExtractor::SetValueTolerance(double iTolerance) {
  // Zero is refused because a stored 0 means the default tolerance.
  if (!(iTolerance > 0.0) || !Finite(iTolerance)) return 1;
  _Options->valueTolerance = iTolerance;
  return 0;
}

int QORMathIsoMeshExtractor::SetCharacteristicLength(double iLength) {
  if (!Finite(iLength)) return 1;
  // A negative length is stored as 0, which Grid takes as not set.
  _Options->characteristicLength = std::max(iLength, 0.0);
  return 0;
}

int QORMathIsoMeshExtractor::SetKernel(QORMathMarshExternSolElem* iElement, double iCf,
                                       double iParameter) {
  if (!(iCf > 0.0) || !Finite(iCf) || !Finite(iParameter)) return 1;
  // A null element is valid and selects the asymptotic kernel. Set adds the new reference before
  // releasing the old one, so installing the same element again cannot destroy it in between.
  _Kernel->Set(true, iElement, iCf, iParameter);
  return 0;
}

double QORMathIsoMeshExtractor::GetValueTolerance() const {
  if (_Options->valueTolerance > 0.0) return _Options->valueTolerance;
  // Values that are not finite are skipped so that they cannot spoil the bound. Values -200 and 50
  // give 2e-4; when all are zero the scale falls back to 1 and the bound is 1e-6, never 0.
  double largest = 0.0;
  for (double v : _Values)
    if (Finite(v)) largest = std::max(largest, std::abs(v));
  return kDefaultToleranceRatio * (largest > 0.0 ? largest : 1.0);
}

int QORMathIsoMeshExtractor::GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) const {
  if (_Points.empty()) return 1;
  QORMathBox box;
  for (const QORMathPoint& p : _Points) box.Add(p);
  // The size is the diagonal of the axis-aligned box: extents 3, 4 and 0 give 5. A single point
  // gives size 0 and still succeeds here; Run makes its own test for that.
  oSize = box.GetLow().DistanceTo(box.GetHigh());
  oCenter = box.GetCenter();
  return Finite(oSize) ? 0 : 1;
}

// Fails without points, for a size that is not finite or for a singular matrix. A zero size
// passes, so a caller that divides by it must test it.
bool QORMathIsoMeshExtractor::Frame(QORMathIsoFrame& oFrame) const {
  QORMathPoint centre;
  if (GetSizeAndCenter(oFrame.size, centre) != 0) return false;
  oFrame.centre = {centre.GetX(), centre.GetY(), centre.GetZ()};
  oFrame.matrix =
      QORMathIsoAnisotropyMatrix(_Options->anisotropyA, _Options->anisotropyB, _Options->anglesDeg);
  return QORMathIsoInvert(oFrame.matrix, oFrame.inverse);
}

QORMathTransformation QORMathIsoMeshExtractor::AnisotropyTransformation(
    double iA, double iB, const std::array<double, 3>& iAnglesDeg, const QORMathPoint& iCentre) {
  const std::array<double, 9> m = QORMathIsoAnisotropyMatrix(iA, iB, iAnglesDeg);
  // This translation keeps the centre fixed. With M = diag(2, 1, 1) and Z = (3, 0, 0), t is (-3,
  // 0, 0) and Z maps to 6 - 3 = 3 again.
  double t[3];  // (I - M) Z
  for (int i = 0; i < 3; ++i)
    t[i] = iCentre[i] -
           (m[3 * i] * iCentre[0] + m[3 * i + 1] * iCentre[1] + m[3 * i + 2] * iCentre[2]);
  return {m.data(), QORMathVector(t[0], t[1], t[2])};
}

int QORMathIsoMeshExtractor::GetTransformation(QORMathTransformation& oTransformation) const {
  // The frame is computed afresh from the current options, so this works before Run; after a later
  // SetAnisotropy it describes the next fit, not the field already held.
  QORMathIsoFrame frame;
  if (!Frame(frame)) return 1;
  const QORMathPoint centre(frame.centre[0], frame.centre[1], frame.centre[2]);
  oTransformation = AnisotropyTransformation(_Options->anisotropyA, _Options->anisotropyB,
                                             _Options->anglesDeg, centre);
  return 0;
}

int QORMathIsoMeshExtractor::Run() {
  // Earlier results are dropped first, so after a failed Run the extractor has no field and
  // extraction returns 1 instead of using an outdated one.
  _Field.reset();
  _Mesh.reset();
  _Function.reset();
  try {
    QORMathIsoFitInput input;
    // The normalised coordinates are divided by the size, so points that all coincide are refused
    // here.
    if (!Frame(input.frame) || !(input.frame.size > 0.0)) return 1;
    input.points = _Points.data();
    input.values = _Values.data();
    input.count = static_cast<int>(_Points.size());
    input.radial = _Kernel->installed ? QORMathIsoRadial::Installed(_Kernel->element, _Kernel->cf,
                                                                    _Kernel->parameter)
                                      : QORMathIsoRadial::Polyharmonic(_Options->order);
    input.valueTolerance = GetValueTolerance();
    // The fit fills a local field that is published only on success, so a partly filled one is
    // never visible.
    auto field = std::make_shared<QORMathIsoField>();
    const int code = QORMathIsoFit(input, *field);
    if (code != 0) return code;
    _Field = std::move(field);
    // The function shares the field and starts without a mesh; MeshLevel supplies one after each
    // successful extraction.
    _Function = QORHolder<QORMathImplicit3DFunc>::Adopt(new QORMathImplicit3DFunc(_Field, nullptr));
    return 0;
  } catch (const std::bad_alloc&) {
    // The field may already be published when creating the function runs out of memory. Clearing
    // it keeps the two consistent: both present or both absent.
    _Field.reset();
    return 1;
  }
}

int QORMathIsoMeshExtractor::GetResultCount() const {
  return _Field ? _Field->CentreCount() : 0;
}

QORMathImplicit3DFunc* QORMathIsoMeshExtractor::GetImplicitFunction() {
  // The added reference belongs to the caller, so the extractor can drop its own in a later Run
  // while the caller still holds the object.
  if (_Function) _Function->AddRef();
  return _Function.get();
}

int QORMathIsoMeshExtractor::EvalValues(const QORListValQORMathPoint& iPoints,
                                        QORRawColldouble& oValues) const {
  // Cleared before the field is tested, so a failed call leaves an empty list and not old values.
  oValues.RemoveAll();
  if (!_Field) return 1;
  for (const QORMathPoint& p : iPoints) oValues.Append(_Field->Eval(p));
  return 0;
}

int QORMathIsoMeshExtractor::Extract(double iIsoValue) {
  if (!Finite(iIsoValue)) return 1;
  // Only the low bound is used for a single level, so the value is simply passed twice.
  return MeshLevel(_Options->closure, iIsoValue, iIsoValue, false);
}

int QORMathIsoMeshExtractor::ExtractIsoThickness(const double iValues[2]) {
  if (!iValues || !Finite(iValues[0]) || !Finite(iValues[1])) return 1;
  // The two values may come in either order: 5 and 2 become low 2 and high 5.
  return MeshLevel(_Options->closure, std::min(iValues[0], iValues[1]),
                   std::max(iValues[0], iValues[1]), true);
}

// The box (the points' box grown by a margin unless one is set) and its cells: option A
// when positive, at most kMaxCellsPerSide a side; otherwise the characteristic length or
// a part of the diagonal, brought to 16 to 96 cells on the longest side.
QORMathIsoGrid QORMathIsoMeshExtractor::Grid() const {
  QORMathIsoGrid grid;
  // A copy, so adding the points below does not turn the default box into a stored one.
  QORMathBox box = _Options->box;
  // Needs a fitted field, which MeshLevel tests before calling.
  const double size = _Field->frame.size;
  if (box.IsEmpty()) {
    for (const QORMathPoint& p : _Points) box.Add(p);
    const QORMathVector margin(kBoxMargin * size, kBoxMargin * size, kBoxMargin * size);
    box = QORMathBox(box.GetLow() - margin, box.GetHigh() + margin);
  }
  double longest = 0.0;
  for (int a = 0; a < 3; ++a) {
    grid.low[a] = box.GetLow()[a], grid.high[a] = box.GetHigh()[a];
    longest = std::max(longest, grid.high[a] - grid.low[a]);
  }
  double cell = 0.0;
  if (_Options->optionA > 0.0) {
    // The cap raises a cell that is too small: with a longest side of 100 and option A = 0.1, the
    // cell becomes 100 / 256 = 0.390625.
    cell = std::max(_Options->optionA, longest / kMaxCellsPerSide);
  } else {
    const double wanted = _Options->characteristicLength > 0.0 ? _Options->characteristicLength
                                                               : kDefaultCellRatio * size;
    // For points along x over a length of 10, the grown box is 15 x 5 x 5 and the wanted cell 10 /
    // 48, so n = 72. Clamping is done in double, so a tiny wanted length ends at 96 cells before
    // any conversion to int.
    const double n = std::clamp(std::ceil(longest / wanted - kCellRounding),
                                double(kMinCellsOnLongestSide), double(kMaxCellsOnLongestSide));
    cell = longest / n;
  }
  // One cell size serves all axes, so the 15 x 5 x 5 box gets 72 x 24 x 24 cells. The minimum of 1
  // matters for a side below 1e-6 of a cell, which would otherwise round to 0.
  for (int a = 0; a < 3; ++a)
    grid.cells[a] = std::max(
        1, static_cast<int>(std::ceil((grid.high[a] - grid.low[a]) / cell - kCellRounding)));
  return grid;
}

int QORMathIsoMeshExtractor::MeshLevel(int iClosure, double iLow, double iHigh, bool iShell) {
  if (!_Field) return 1;
  const QORMathIsoGrid grid = Grid();
  try {
    // Built apart and swapped in at the end, so running out of memory here leaves the previous
    // mesh in place.
    auto mesh = std::make_shared<QORMathIsoMesh>();
    const QORMathIsoField& field = *_Field;
    if (iShell)
      QORMathIsoMeshZeroLevel(
          grid, iClosure,
          [&](const QORMathPoint& p) {
            // Positive strictly between the levels: for 2 and 5, f = 3 gives min(1, 2) = 1 and f =
            // 6 gives min(4, -1) = -1. Equal levels give -|f - low|, which is never positive, so
            // the shell has no interior.
            const double f = field.Eval(p);
            return std::min(f - iLow, iHigh - f);
          },
          *mesh);
    else
      QORMathIsoMeshZeroLevel(
          grid, iClosure, [&](const QORMathPoint& p) { return field.Eval(p) - iLow; }, *mesh);
    _Mesh = std::move(mesh);
    // The function object is the same one that callers got from GetImplicitFunction, so they
    // receive the new mesh too.
    if (_Function) _Function->SetMesh(_Mesh);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int QORMathIsoMeshExtractor::GetOutput(QORListValQORMathPoint& oVertices, QORRawCollint& oTriangles,
                                       int) const {
  // The mesh pointer is null until a level has been extracted; the last argument is ignored.
  return QORMathIsoMeshOutput(_Mesh.get(), oVertices, oTriangles);
}

void QORMathIsoMeshExtractor::Dump(QORHYXOutput& ioOutput, bool iFull) const {
  const Options& o = *_Options;
  ioOutput << "QORMathIsoMeshExtractor: " << static_cast<int>(_Points.size()) << " points, "
           << GetResultCount() << " centres" << QORendl;
  if (_Kernel->installed)
    ioOutput << " Kernel: " << (_Kernel->element ? "element" : "asymptotic")
             << ", Cf = " << _Kernel->cf << ", parameter = " << _Kernel->parameter << QORendl;
  else
    ioOutput << " Kernel order = " << o.order << QORendl;
  ioOutput << " Anisotropy = " << o.anisotropyA << " " << o.anisotropyB << " " << o.anglesDeg[0]
           << " " << o.anglesDeg[1] << " " << o.anglesDeg[2] << " " << o.anisotropyX << QORendl;
  // Prints the tolerance in effect, so the computed default appears when none was set.
  ioOutput << " Value tolerance = " << GetValueTolerance() << ", closure = " << o.closure
           << ", characteristic length = " << o.characteristicLength << QORendl;
  if (!o.box.IsEmpty()) {
    const QORMathPoint lo = o.box.GetLow(), hi = o.box.GetHigh();
    ioOutput << " Box = " << lo.GetX() << " " << lo.GetY() << " " << lo.GetZ() << " " << hi.GetX()
             << " " << hi.GetY() << " " << hi.GetZ() << QORendl;
  }
  // Option D is an unsigned char and is cast to int to print as a number, not as a character.
  ioOutput << " Options A = " << o.optionA << " " << o.optionA2 << " " << o.optionA3
           << ", B = " << o.optionB << ", C = " << o.optionC << ", D = " << int(o.optionD)
           << ", F = " << int(o.optionF) << ", G = " << int(o.optionG) << ", I = " << o.optionI
           << ", J = " << o.optionJ << ", K = " << o.optionK
           << ", threshold length = " << o.thresholdLength << QORendl;
  if (!iFull) return;
  // Indexes both arrays together, relying on one value per point.
  for (std::size_t i = 0; i < _Points.size(); ++i)
    ioOutput << _Points[i].GetX() << " " << _Points[i].GetY() << " " << _Points[i].GetZ() << " "
             << _Values[i] << QORendl;
}
