#include <algorithm>
#include <cstdio>
#include <string>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "system/QORFile.h"
#include "system/QORHYXOutput.h"

namespace {

// Shared by every container of the process, advanced before each dump.
int gDumpCounter = 0;

// The fixed name of dump k, drive prefix included.
std::string DumpFileName(int k) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "e%s%s", ":", "/tmp/PPCArray_");
  char name[96];
  std::snprintf(name, sizeof name, "%s%d.txt", prefix, k);
  return name;
}

// Formats one line into a local buffer and writes it without its terminating zero.
template <class... Args>
void WriteLine(QORFileHandle iFile, const char* iFormat, Args... iArgs) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, iFormat, iArgs...);
  // snprintf returns the length the whole line would have; a longer one is cut.
  if (n > 0) QORFileWrite(iFile, line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
}

}  // namespace

void QORAllPinpointConstraints::DumpConstraintsFile() const {
  if (!_DumpCsts || _PPCArrays.empty()) return;
  const std::string name = DumpFileName(++gDumpCounter);
  QORFileHandle file = 0;
  if (QORFileOpen(name.c_str(), "w", &file) != 0 || file == 0) {
    QORHYXOutput::GetOut() << " ERROR : creation du fichier " << name << QORendl;
    return;
  }
  int total = 0;
  for (const Array& a : _PPCArrays) total += a.count;
  QORHYXOutput::GetOut() << "Ecriture de " << name << QORendl;
  WriteLine(file, "ppc->leng : %d\n", total);
  for (const Array& a : _PPCArrays) {
    for (int j = 0; j < a.count; ++j) {
      const QORMathPlatePinpointConstraint* ppc = nullptr;
      a.array->GetPinpointConstraint(j, ppc);
      if (!ppc) continue;
      const QORMathPoint2D& uv = ppc->GetUV();
      const QORMathVector& t = ppc->GetTarget();
      WriteLine(file, "ppc->Ord : %d  %d\n", ppc->GetOrderU(), ppc->GetOrderV());
      WriteLine(file, "ppc->2d  = %.15f  %.15f\n", uv.GetX(), uv.GetY());
      WriteLine(file, "ppc->del  = %.15f  %.15f  %.15f\n", t.GetX(), t.GetY(), t.GetZ());
      WriteLine(file, "ppc->Tol = %.15f\n", a.tolerances[j]);
    }
  }
  QORFileClose(file);
}
