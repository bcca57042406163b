// The dense complex system: one contiguous block of rows with a row stride.
// Row i is the condition of node i; column last_node + 1 holds the
// right-hand side (the rows are last_node + 5 entries long, so it fits).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "solver/base/complex.h"

struct SystemMatrix {
  int rows = 0;    // number of rows held
  int stride = 0;  // entries per row
  std::vector<Complex> entries;  // rows * stride, row-major

  // Entry (row, column), row < rows and column < stride; row r as a span of
  // stride entries.
  Complex& at(int row, int column) { return entries[std::size_t(row) * stride + column]; }
  const Complex& at(int row, int column) const { return entries[std::size_t(row) * stride + column]; }
  std::span<Complex> row(int r) { return {entries.data() + std::size_t(r) * stride, std::size_t(stride)}; }
  std::span<const Complex> row(int r) const { return {entries.data() + std::size_t(r) * stride, std::size_t(stride)}; }
};

// A zero-filled square system of n rows of n entries (the run makes it
// with n = last_node + 5).
//
// Inputs:
//   n  rows and entries per row, n >= 0
// Returns the matrix: rows = stride = n.
inline SystemMatrix make_system_matrix(int n) {
  SystemMatrix m;
  m.rows = n;
  m.stride = n;
  m.entries.assign(std::size_t(n) * std::size_t(n), Complex{});
  return m;
}
