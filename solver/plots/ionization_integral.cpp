#include "solver/plots/ionization_integral.h"

#include <cmath>

namespace {

// The two-point Gauss-Legendre rule integrates polynomials up to this degree
// exactly.
constexpr int two_point_rule_exact_degree = 3;

// What the integration below relies on, for every gas of the table: the
// coefficient is a polynomial in E of a degree the rule integrates exactly
// (E is linear along a piece), it is 0 below a positive critical field (a
// zone ends where the field falls to it) and it grows with E above it (the
// bisection of inception_factor).
constexpr bool every_gas_suits_the_integration() {
  for (const Gas& g : gas_table)
    if (g.degree_in_field > two_point_rule_exact_degree || !(g.critical_reduced_field > 0.0) || !g.grows_with_field)
      return false;
  return true;
}
static_assert(every_gas_suits_the_integration(), "a gas of gas_table breaks an assumption of the ionization integral");

bool inside(const LineSample& p, double ec, double factor) { return p.in_gas && factor * p.e > ec; }

// alpha_eff over the piece from s0 to s1 where the field runs linearly from
// e0 to e1, both at or above the critical field: the two-point
// Gauss-Legendre rule, exact for the fits (alpha_eff at most quadratic in
// the field above the critical field), so that only the field's own
// curvature between samples is left as an error.
double piece_integral(double e0, double e1, double length, const Gas& gas, double density) {
  const double g = 0.5 / std::sqrt(3.0);
  const double ea = e0 + (0.5 - g) * (e1 - e0), eb = e0 + (0.5 + g) * (e1 - e0);
  return 0.5 * length * (effective_ionization(gas, ea, density) + effective_ionization(gas, eb, density));
}

// From sample a (inside) towards sample b: all of it when b is inside too,
// else up to where the field falls to the critical one (linearly in s); a
// step into an insulator ends at a.
struct Piece {
  double integral = 0.0;
  double end = 0.0;  // m
  bool complete = false;
};

Piece piece(const LineSample& a, const LineSample& b, const Gas& gas, double density, double factor, double ec) {
  const double ea = factor * a.e, eb = factor * b.e;
  if (inside(b, ec, factor)) return Piece{piece_integral(ea, eb, std::fabs(b.s - a.s), gas, density), b.s, true};
  if (!b.in_gas) return Piece{0.0, a.s, false};
  const double t = (ea - ec) / (ea - eb);  // ea > ec >= eb
  const double end = a.s + t * (b.s - a.s);
  return Piece{piece_integral(ea, ec, std::fabs(end - a.s), gas, density), end, false};
}

}  // namespace

IonizationZone ionization_zone(std::span<const LineSample> samples, int start, const Gas& gas, double density,
                               double factor) {
  IonizationZone zone;
  const int n = static_cast<int>(samples.size());
  if (start < 0 || start >= n) return zone;
  const double ec = critical_field(gas, density);
  if (!inside(samples[static_cast<std::size_t>(start)], ec, factor)) return zone;
  zone.from = zone.to = samples[static_cast<std::size_t>(start)].s;
  for (int i = start; i + 1 < n; ++i) {
    const Piece p = piece(samples[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i + 1)], gas,
                          density, factor, ec);
    zone.integral += p.integral;
    zone.to = p.end;
    if (!p.complete) break;
  }
  for (int i = start; i - 1 >= 0; --i) {
    const Piece p = piece(samples[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i - 1)], gas,
                          density, factor, ec);
    zone.integral += p.integral;
    zone.from = p.end;
    if (!p.complete) break;
  }
  zone.length = zone.to - zone.from;
  return zone;
}

std::optional<double> inception_factor(std::span<const LineSample> samples, int start, const Gas& gas,
                                       double density, double k, double most_factor) {
  if (start < 0 || start >= static_cast<int>(samples.size())) return std::nullopt;
  const double e0 = samples[static_cast<std::size_t>(start)].e;
  if (!(e0 > 0.0) || !std::isfinite(e0)) return std::nullopt;
  auto integral = [&](double f) { return ionization_zone(samples, start, gas, density, f).integral; };
  if (!(integral(most_factor) >= k)) return std::nullopt;
  // Below lo the start is not above the critical field and the integral is 0.
  double lo = critical_field(gas, density) / e0;
  double hi = most_factor;
  if (lo >= hi) return hi;
  // The integral grows with the factor: bisection keeps integral(hi) >= k.
  for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (integral(mid) >= k)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}
