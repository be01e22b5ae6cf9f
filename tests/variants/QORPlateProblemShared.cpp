// The plate problems of the plate solver's tests serve the variants too.
#include "plate/QORPlateProblem.cpp"  // NOLINT(bugprone-suspicious-include)
