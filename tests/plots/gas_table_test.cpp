// The table of gases holds what the inception's integration relies on:
// every row is checked against its own fit (the coefficient vanishes at the
// critical field and below, grows above it, and is a polynomial of the
// stated degree in E), so a new row that breaks an assumption fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>

#include "solver/plots/gas_ionization.h"

namespace {

TEST(GasTable, every_row_is_found_by_its_name_in_any_case) {
  std::set<std::string> names;
  std::set<int> kinds;
  for (const Gas& g : gas_table) {
    names.insert(g.name);
    kinds.insert(int(g.kind));
    std::string upper = g.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(find_gas(upper).has_value()) << g.name;
    EXPECT_EQ(find_gas(upper)->kind, g.kind) << g.name;
    EXPECT_NE(gas_names("or").find(g.name), std::string::npos) << g.name;
  }
  EXPECT_EQ(names.size(), std::size(gas_table)) << "two rows of one name";
  EXPECT_EQ(kinds.size(), std::size(gas_table)) << "two rows of one kind";
  EXPECT_EQ(gas_names("or"), "air or SF6");
}

TEST(GasTable, each_fit_vanishes_at_its_critical_field_grows_above_it_and_has_its_degree) {
  for (const Gas& g : gas_table) {
    SCOPED_TRACE(g.name);
    const double ec = g.critical_reduced_field;
    EXPECT_GE(ec, g.fit_from_reduced_field);
    EXPECT_LT(ec, g.fit_to_reduced_field);
    EXPECT_GT(g.streamer_constant, 0.0);
    EXPECT_EQ(critical_field(g, 2.0), 2.0 * ec);
    // Zero at and below the critical field, positive just above.
    EXPECT_EQ(effective_ionization(g, ec, 1.0), 0.0);
    EXPECT_EQ(effective_ionization(g, 0.5 * ec, 1.0), 0.0);
    EXPECT_GT(effective_ionization(g, ec * (1.0 + 1e-6), 1.0), 0.0);
    // The fit itself is 0 at the critical field (continuity of alpha_eff
    // there): just above it the coefficient is as small as the step.
    const double just_above = effective_ionization(g, ec * (1.0 + 1e-9), 1.0);
    const double at_top = effective_ionization(g, g.fit_to_reduced_field, 1.0);
    EXPECT_LT(just_above, 1e-6 * at_top);
    // Grows over the fit's range; the finite difference of order degree + 1
    // vanishes (to rounding of the values), the one of order degree does not.
    const double h = (g.fit_to_reduced_field - ec) / 8.0;
    double previous = 0.0;
    for (int i = 1; i <= 8; ++i) {
      const double a = effective_ionization(g, ec + i * h, 1.0);
      EXPECT_GT(a, previous) << "at " << ec + i * h << " V/m";
      previous = a;
    }
    auto difference = [&](int order) {
      double sum = 0.0, binomial = 1.0;
      for (int k = 0; k <= order; ++k) {
        sum += ((order - k) % 2 == 0 ? 1.0 : -1.0) * binomial * effective_ionization(g, ec + (1 + k) * h, 1.0);
        binomial = binomial * (order - k) / (k + 1);
      }
      return sum;
    };
    EXPECT_LT(std::fabs(difference(g.degree_in_field + 1)), 1e-9 * at_top);
    EXPECT_GT(std::fabs(difference(g.degree_in_field)), 1e-3 * at_top);
  }
}

TEST(GasTable, the_critical_field_of_air_is_the_root_of_its_fit) {
  // alpha_eff/p = 1.6 (E/p - 2.165)^2 - 0.2873 in kV, mm, bar: the root
  // B + sqrt(A / C), to the last digit (the inception's zones end there).
  const Gas air = *find_gas("air");
  EXPECT_EQ(air.critical_reduced_field, (2.165 + std::sqrt(0.2873 / 1.6)) * 1e6);
  EXPECT_EQ(find_gas("SF6")->critical_reduced_field, 89e5);
}

}  // namespace
