#pragma once
#include "system/QORExport.h"

class QORMathNurbsBipar;
class QORMathNurbsMultiForm;

/// Brings two surface forms, in place and exactly, to the same degree and the same
/// knots in iDirection (1 U, 2 V): the lower degree is raised, and each form receives
/// the knots of the other with the larger multiplicity. Knots that differ only by
/// rounding of the range, the end knots included, are merged onto those of ioA.
/// @return 0; 1 for a missing form or ranges that differ by more than rounding.
QOR_KERNEL_API int QORDmxHomogenization(QORMathNurbsBipar* ioA, QORMathNurbsBipar* ioB,
                                        int iDirection);
/// The same for two curve families.
QOR_KERNEL_API int QORDmxHomogenization(QORMathNurbsMultiForm* ioA, QORMathNurbsMultiForm* ioB);
