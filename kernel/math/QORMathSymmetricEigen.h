#pragma once
// Internal to the kernel's dense matrices.

namespace qormath {

/// Diagonalises the symmetric n × n matrix ioA (row-major, both triangles filled; it is
/// destroyed) by cyclic Jacobi rotations until every off-diagonal entry is below
/// iPrecision times the Frobenius norm. oValues gets the eigenvalues in increasing
/// order, oVectors (n × n, row-major) the orthonormal eigenvectors in its columns.
/// @return true when the sweeps converged.
bool SymmetricEigen(int iN, double* ioA, double iPrecision, double* oValues, double* oVectors);

}  // namespace qormath
