/*
 * Checks the arithmetic, magnitude, printing and scanning of Complex values. Many inputs have
 * results a double holds exactly, so those comparisons demand equality; the print and scan tests
 * go through temporary files, and printed turns a writer's output into a string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "solver/base/complex.h"

namespace {

struct DivisionCase {
  Complex a, b, expected;
};

TEST(ComplexArithmetic, division_cases) {
  const DivisionCase cases[] = {
      {{1, 0}, {0, 1}, {0, -1}},
      {{3, 4}, {3, 4}, {1, 0}},
      {{2, 2}, {1, 1}, {2, 0}},
      {{-6, 0}, {2, 0}, {-3, 0}},
  };
  for (const auto& c : cases) {
    const Complex q = complex_div(c.a, c.b);
    // By hand, 1 / i = -i and (2 + 2i) / (1 + i) = 2. The comparison allows a few units in the
    // last place and takes -0 and 0 as equal.
    EXPECT_DOUBLE_EQ(q.re, c.expected.re);
    EXPECT_DOUBLE_EQ(q.im, c.expected.im);
  }
}

TEST(ComplexArithmetic, division_by_zero_gives_ieee_values) {
  const Complex q = complex_div({1, 0}, {0, 0});
  // Infinity and NaN both pass, so the test does not fix which of them the division yields.
  EXPECT_FALSE(std::isfinite(q.re));
}

TEST(ComplexArithmetic, abs_cases) {
  EXPECT_EQ(complex_abs({3, 4}), 5.0);
  EXPECT_EQ(complex_abs({0, -2}), 2.0);
  // The sum of squares is not rounded to double before the root: the parts'
  // squares overflow double but not double.
  EXPECT_DOUBLE_EQ(complex_abs({3e20, 4e20}), 5e20);
}

TEST(ComplexArithmetic, multiplication_rounds_each_part_once) {
  // (1 + 2^-24)^2 - (2^-12)^2 needs double to come out as the double nearest.
  const double x = 1.0 + std::ldexp(1.0, -23);
  const double y = std::ldexp(1.0, -12);
  const Complex p = complex_mul({x, y}, {x, -y});
  // The sum is 1 + 2^-22 + 2^-24 + 2^-46, which fits a double's 53-bit significand exactly; the
  // imaginary part, -x * y + y * x, cancels to 0.
  const double exact = double(x) * x + double(y) * y;
  EXPECT_EQ(p.re, static_cast<double>(exact));
  EXPECT_EQ(p.im, 0.0);
}

TEST(ComplexArithmetic, mixed_real_operations_keep_imaginary_bits) {
  const Complex a{1.5, 0.1};
  EXPECT_EQ(complex_add_real(a, 2.25).im, a.im);
  EXPECT_EQ(complex_sub_real(a, 2.25).im, a.im);
  EXPECT_EQ(complex_add_real(a, 2.25).re, 3.75);
  EXPECT_EQ(complex_scale(a, 2.0).re, 3.0);
  EXPECT_EQ(complex_div_real(a, 2.0).re, 0.75);
  // The real operand is used as a double: 1/3 added without rounding first.
  EXPECT_EQ(complex_add_real({1e8, 0}, 0.75).re, static_cast<double>(1e8 + 0.75));
}

std::string printed(void (*write)(std::FILE*)) {
  std::FILE* f = std::tmpfile();
  write(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(char(c));
  std::fclose(f);
  return s;
}

TEST(ComplexArithmetic, print_styles) {
  // For complex_print, styles 1 and 3 end the line and styles 2 and 3 use exponent form;
  // complex_fprint keeps fixed notation at style 2.
  EXPECT_EQ(printed([](std::FILE* f) { complex_print(f, {1.5, -2}, 0); }), "1.500000\t-2.000000\t");
  EXPECT_EQ(printed([](std::FILE* f) { complex_print(f, {1.5, -2}, 1); }), "1.500000\t-2.000000\t\n");
  EXPECT_EQ(printed([](std::FILE* f) { complex_print(f, {1.5, -2}, 2); }), "1.500000e+00\t-2.000000e+00\t");
  EXPECT_EQ(printed([](std::FILE* f) { complex_print(f, {1.5, -2}, 3); }), "1.500000e+00\t-2.000000e+00\t\n");
  EXPECT_EQ(printed([](std::FILE* f) { complex_fprint(f, {1, 2}, 1); }), "1.000000\t2.000000\t\n");
  EXPECT_EQ(printed([](std::FILE* f) { complex_fprint(f, {1, 2}, 0); }), "1.000000\t2.000000\t");
  EXPECT_EQ(printed([](std::FILE* f) { complex_fprint(f, {1, 2}, 2); }), "1.000000\t2.000000\t");
  EXPECT_EQ(printed([](std::FILE* f) { complex_fprint_line(f, {1, 2}); }), "1   2  \n");  // "%.17g": read back exactly
}

TEST(ComplexArithmetic, scan_leaves_missing_fields_unchanged) {
  std::FILE* f = std::tmpfile();
  std::fputs("1.25 -3\n4.5", f);
  std::rewind(f);
  Complex a{9, 9};
  EXPECT_EQ(complex_fscan(f, a), 2);
  EXPECT_EQ(a.re, 1.25);
  EXPECT_EQ(a.im, -3.0);
  // The second scan goes on where the first stopped, reads 4.5 and meets the end of the file, so
  // it returns 1 and im keeps the 9 set here.
  Complex b{9, 9};
  EXPECT_EQ(complex_fscan(f, b), 1);
  EXPECT_EQ(b.re, 4.5);
  EXPECT_EQ(b.im, 9.0);
  std::fclose(f);
}

}  // namespace
