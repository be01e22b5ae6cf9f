// The library's main example. Until the filling is in, it shows the kernel's vectors.
#include <cstdio>

#include "math/QORMathPoint.h"

int main() {
  const QORMathVector a(1.0, 0.0, 0.0), b(1.0, 1.0, 0.0);
  std::printf("angle between (1,0,0) and (1,1,0): %.6f degrees\n", a.AngleTo(b));
  return 0;
}
