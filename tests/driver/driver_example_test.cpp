// The driver example in examples/driver_volume_resistivity, run by the real
// driver and solver in a scratch copy: a slab on the grounded plane under
// an electrode strip at 100 V, 50 Hz, whose volume resistivity falls with
// the stress. In the middle the field is that of a two-layer capacitor, and
// the iteration must end on the stress that the table's resistivity gives.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

constexpr double kEps0 = 8.852e-12;  // F/m, as both programs use it
const double kPi = 4.0 * std::atan(1.0);
constexpr int kMiddleNode = 61;  // slab top at x = 10 m, half way along the strip

// A history table: its rows after the three header lines, by node.
std::map<int, std::vector<double>> read_history(const fs::path& file) {
  std::map<int, std::vector<double>> rows;
  const std::vector<std::string> lines = read_lines(file);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream line(lines[i]);
    double node = 0;
    if (!(line >> node)) continue;
    std::vector<double>& values = rows[static_cast<int>(node)];
    for (double v; line >> v;) values.push_back(v);
  }
  return rows;
}

}  // namespace

TEST(DriverExample, slab_resistivity_settles_where_table_and_layered_field_agree) {
  ScratchDir dir;
  const fs::path work = dir / "run";
  fs::copy(source_dir() / "examples" / "driver_volume_resistivity", work, fs::copy_options::recursive);
  const ProgramResult r = run_program(VFERRIN_PATH, {}, work);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"norvex.out", "norvex.evol_it", "norvex.vol_it", "slab_inside", "slab_above"})
    EXPECT_TRUE(fs::exists(work / name) && fs::file_size(work / name) > 0) << name;

  const auto stresses = read_history(work / "norvex.evol_it");
  const auto rhos = read_history(work / "norvex.vol_it");
  ASSERT_EQ(stresses.count(kMiddleNode), 1u);
  const std::vector<double>& s = stresses.at(kMiddleNode);
  const std::vector<double>& rho = rhos.at(kMiddleNode);
  ASSERT_GE(s.size(), 3u) << "an iteration compares at least two runs";
  ASSERT_LT(s.size(), 10u) << "did not converge within the run limit";

  // Slab (permittivity 2, resistivity rho) 1 m high under 1 m of air: the
  // slab's field is V/h |y_air| / |y_air + y_slab| with y = eps_r - j/(w eps0 rho).
  const double omega = 2 * kPi * 50.0;
  const auto slab_field = [&](double resistivity) {
    const std::complex<double> y_slab(2.0, -1.0 / (omega * kEps0 * resistivity)), y_air(1.0, 0.0);
    return 100.0 * std::abs(y_air) / std::abs(y_air + y_slab);
  };
  // rho_vol.in: 1e9 Ohm.m at 0 V/m falling linearly to 1e8 at 40 V/m.
  const auto table_rho = [](double stress) { return 1e9 - 9e8 * stress / 40.0; };
  EXPECT_NEAR(s.front(), 100.0 / 3.0, 0.005 * 100.0 / 3.0);  // first run: insulating, eps 2 : 1
  double fixed = s.front();
  for (int k = 0; k < 200; ++k) fixed = slab_field(table_rho(fixed));
  EXPECT_NEAR(s.back(), fixed, 0.005 * fixed);
  EXPECT_NEAR(rho.back(), table_rho(s.back()), 1e-4 * rho.back());
  // Exchange files are cleared at the end.
  EXPECT_FALSE(fs::exists(work / "norvex.ernt"));
  EXPECT_FALSE(fs::exists(work / "v_norvex.vin"));
}
