#pragma once
// The arrays the constraints hand to the plate solvers; the solvers themselves are
// declared in QORMathPlateFE.h and engines/QORMathPlateSolver.h.
class QORIMathPlateLScalarCArray;
class QORIMathPlateLXYZCArray;
class QORIMathPlatePPCArray;
