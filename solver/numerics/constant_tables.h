// The constant tables of the method: the 16-, 8- and 4-point
// Gauss-Legendre rules on [-1, 1], and, once the geometry is final, the
// plain rules of every element of the run's problem.
// Created once per run and handed unchanged to every stage that integrates.
#pragma once

#include <array>
#include <vector>


// Points of the three rules: near, far and farthest from the element.
inline constexpr int gauss_point_count = 16;
inline constexpr int far_point_count = 8;
inline constexpr int farthest_point_count = 4;

// The plain rules of one element of the problem (16 points, and 8 and 4 for
// field points far away): what every field point's kernel reads of it,
// formed once per run (the source points need a sine and a cosine each, the
// parameter range a look through the junctions). Point i of each rule is the
// abscissa at index i mapped onto the element's parameter range.
struct alignas(64) ElementRule {
  // What a row reads of every element to choose its rule, and the lane's
  // constants: first, in one cache line, and the 4- and 8-point rules that
  // most elements of a row take right after it, so that an element far from
  // the field point costs the row three adjacent lines.
  bool stored = false;
  double farthest_reach2 = 0.0;
  double centre_r = 0.0, centre_z = 0.0;  // the element's middle point, m
  double length = 0.0;                    // its length, m
  double span = 0.0;                      // t1 - t0 of its parameter range
  double sign = 1.0;                      // -1 for an element described against its parameter
  double factor = 0.0;                    // half the parameter interval
  // The 4-point rule, for field points at least farthest_reach (squared,
  // m^2) from the middle; farthest_reach2 infinite where that rule is never
  // used.
  std::array<double, farthest_point_count> farthest_r{}, farthest_z{}, farthest_w_start{}, farthest_w_end{};
  // The 8-point rule, for field points far from the element.
  std::array<double, far_point_count> far_r{}, far_z{}, far_w_start{}, far_w_end{};
  // The 16-point rule.
  std::array<double, gauss_point_count> r{}, z{};               // source points, m
  std::array<double, gauss_point_count> w_start{}, w_end{};     // weight x length factor x shape weight
};

struct ConstantTables {
  // The rule to full double precision; the weight at index i belongs to
  // the abscissa at index i.
  std::array<double, gauss_point_count> gauss_abscissas{};
  std::array<double, gauss_point_count> gauss_weights{};
  // The 8-point rule, for elements far from the field point.
  std::array<double, far_point_count> far_abscissas{};
  std::array<double, far_point_count> far_weights{};
  // The 4-point rule, for elements farther still.
  std::array<double, farthest_point_count> farthest_abscissas{};
  std::array<double, farthest_point_count> farthest_weights{};
  // Per element of the run's problem, once its geometry is final
  // (prepare_element_rules); empty, the kernels form the same values as they go.
  std::vector<ElementRule> element_rules;
};

// The tables of a run: the three Gauss-Legendre rules to full double
// precision (abscissas in decreasing order, each weight beside its
// abscissa), element_rules empty.
//
// Returns the tables.
ConstantTables make_constant_tables();

// Gauss-Legendre integral of f over [a, b] by the 16-point rule:
// h * sum_i w_i f(h x_i + c) with h = (b - a)/2 and c = (a + b)/2, the sum
// in double in index order. b < a is allowed (h is then negative and the
// integral changes sign).
//
// Inputs:
//   t     the tables (only the 16-point rule is read)
//   a, b  the interval, in f's argument's unit
//   f     the integrand, called once per point in index order
// Returns the integral.
template <class F>
double gauss_legendre_integral(const ConstantTables& t, double a, double b, F&& f) {
  const double h = (b - a) / 2.0;
  const double c = (a + b) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < gauss_point_count; ++i) sum += double(t.gauss_weights[i]) * f(h * double(t.gauss_abscissas[i]) + c);
  return sum * h;
}
