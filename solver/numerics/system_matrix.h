// The dense system: one contiguous block of rows with a row stride.
// Row i is the condition of node i; column last_node + 1 holds the
// right-hand side (the rows are last_node + 5 entries long, so it fits).
//
// A system is complex (a.c. fields, resistive materials) or real: where
// every coefficient's imaginary part is only rounding (capacitive fields
// with insulating materials), the matrix keeps the real parts alone, half
// the memory and a quarter of the arithmetic of the elimination. A real
// system holds the right-hand side's real parts in column last_node + 1 and
// its imaginary parts (the phases of an a.c. field) in column last_node + 2.
//
// The entries are held without being zero-filled on creation (an unfilled
// allocator): the run's matrix is created unfilled and each row is zeroed
// by the thread of the parallel assembly that builds it, so that the pages
// are first touched in parallel.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "solver/base/complex.h"
#include "solver/base/unfilled_allocator.h"

enum class SystemArithmetic { complex, real };

struct SystemMatrix {
  int rows = 0;    // number of rows held
  int stride = 0;  // entries per row
  SystemArithmetic arithmetic = SystemArithmetic::complex;
  std::vector<Complex, UnfilledAllocator<Complex>> entries;     // complex: rows * stride, row-major
  std::vector<double, UnfilledAllocator<double>> real_entries;  // real: rows * stride, row-major
  // A block of the system (rows and columns of the whole system picked out):
  // with maps, add() takes the whole system's row and column, skips a
  // column mapped to -1 and writes at the mapped row and column. Without
  // them (null) the indices are the entries' own. Each map has an entry per
  // node of the whole system.
  const int* row_map = nullptr;
  const int* column_map = nullptr;

  bool is_real() const { return arithmetic == SystemArithmetic::real; }

  // Entry (row, column) of a complex system, row < rows and column <
  // stride; row r as a span of stride entries.
  Complex& at(int row, int column) { return entries[std::size_t(row) * stride + column]; }
  const Complex& at(int row, int column) const { return entries[std::size_t(row) * stride + column]; }
  std::span<Complex> row(int r) { return {entries.data() + std::size_t(r) * stride, std::size_t(stride)}; }
  std::span<const Complex> row(int r) const { return {entries.data() + std::size_t(r) * stride, std::size_t(stride)}; }

  // Entry (row, column) of a real system; row r as a span.
  double& real_at(int row, int column) { return real_entries[std::size_t(row) * stride + column]; }
  double real_at(int row, int column) const { return real_entries[std::size_t(row) * stride + column]; }
  std::span<double> real_row(int r) {
    return {real_entries.data() + std::size_t(r) * stride, std::size_t(stride)};
  }
  std::span<const double> real_row(int r) const {
    return {real_entries.data() + std::size_t(r) * stride, std::size_t(stride)};
  }

  // Adds a coefficient to an entry: the whole value to a complex system,
  // its real part to a real one (the same real part either way, since a
  // complex addition adds the parts apart).
  void add(int row, int column, Complex v) {
    if (column_map) {
      column = column_map[column];
      if (column < 0) return;
      row = row_map[row];
    }
    if (is_real())
      real_at(row, column) += v.re;
    else
      at(row, column) = complex_add(at(row, column), v);
  }
  void add_real(int row, int column, double v) {
    if (column_map) {
      column = column_map[column];
      if (column < 0) return;
      row = row_map[row];
    }
    if (is_real())
      real_at(row, column) += v;
    else
      at(row, column) = complex_add_real(at(row, column), v);
  }
  // Entry (row, column) as a complex value, whatever the arithmetic.
  Complex value(int row, int column) const {
    return is_real() ? complex_make(real_at(row, column), 0.0) : at(row, column);
  }
  // Bytes held by the entries.
  std::size_t bytes() const { return entries.size() * sizeof(Complex) + real_entries.size() * sizeof(double); }
};

// A square system of n rows of n entries whose entries are not written:
// every entry must be written before it is read (zero_rows, then the
// assembly's additions). The run makes it with n = last_node + 5.
//
// Inputs:
//   n           rows and entries per row, n >= 0
//   arithmetic  complex or real entries
// Returns the matrix: rows = stride = n, entries unwritten.
inline SystemMatrix make_unfilled_system_matrix(int n, SystemArithmetic arithmetic = SystemArithmetic::complex) {
  SystemMatrix m;
  m.rows = n;
  m.stride = n;
  m.arithmetic = arithmetic;
  if (arithmetic == SystemArithmetic::real)
    m.real_entries.resize(std::size_t(n) * std::size_t(n));
  else
    m.entries.resize(std::size_t(n) * std::size_t(n));
  return m;
}

// Sets every entry of rows first..last (all stride entries) to zero.
//
// Inputs:
//   first, last  0 <= first, last < rows (nothing if last < first)
// Outputs:
//   m  the rows zeroed; the other rows untouched
inline void zero_rows(SystemMatrix& m, int first, int last) {
  assert(first >= 0 && last < m.rows);
  if (last < first) return;
  const std::size_t begin = std::size_t(first) * std::size_t(m.stride);
  const std::size_t end = (std::size_t(last) + 1) * std::size_t(m.stride);
  if (m.is_real())
    std::fill(m.real_entries.begin() + std::ptrdiff_t(begin), m.real_entries.begin() + std::ptrdiff_t(end), 0.0);
  else
    std::fill(m.entries.begin() + std::ptrdiff_t(begin), m.entries.begin() + std::ptrdiff_t(end), Complex{});
}

// A zero-filled square system of n rows of n entries.
//
// Inputs:
//   n           rows and entries per row, n >= 0
//   arithmetic  complex or real entries
// Returns the matrix: rows = stride = n, every entry zero.
inline SystemMatrix make_system_matrix(int n, SystemArithmetic arithmetic = SystemArithmetic::complex) {
  SystemMatrix m = make_unfilled_system_matrix(n, arithmetic);
  zero_rows(m, 0, n - 1);
  return m;
}
