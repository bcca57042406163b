// How fast can the elimination's inner update be on this machine, with no
// memory traffic at all? Times, with every operand in registers:
//  - the exact update of the elimination: each product formed in double
//    (one multiply and one fused multiply-add, both exact before their one
//    rounding), rounded to float, then subtracted in float;
//  - the single-precision update of LAPACK's kernels: two float fused
//    multiply-adds per four complex updates, no rounding in between.
// Both run in the same program one after the other, so their ratio does not
// depend on the clock the machine happens to run at. It is the least the
// exact elimination can cost against cgesv before any of its other work.
//   update_floor_benchmark            (needs a CPU with AVX2 and FMA)
#include <algorithm>
#include <chrono>
#include <cstdio>

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr long iterations = 40'000'000;
constexpr int turns = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 4 rows x 4 complex columns per step, as the elimination's register block:
// 8 accumulators of two complex values each. The empty asm statements keep
// the compiler from hoisting the loop-invariant products out of the loop.
__attribute__((target("avx2,fma"))) double exact_update_seconds(float& checksum) {
  __m128 acc[8];
  for (__m128& a : acc) a = _mm_set1_ps(1.0f);
  __m256d dl = _mm256_set_pd(1e-3, 2e-3, 3e-3, 4e-3), dh = _mm256_set_pd(5e-3, 6e-3, 7e-3, 8e-3);
  __m256d sl = _mm256_permute_pd(dl, 0x5), sh = _mm256_permute_pd(dh, 0x5);
  __m256d fr = _mm256_set1_pd(1e-4), fi = _mm256_set1_pd(2e-4);
  double best = 1e30;
  for (int turn = 0; turn < turns; ++turn) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) {
      for (int r = 0; r < 4; ++r) {
        acc[2 * r] = _mm_sub_ps(acc[2 * r], _mm256_cvtpd_ps(_mm256_fmaddsub_pd(fr, dl, _mm256_mul_pd(fi, sl))));
        acc[2 * r + 1] = _mm_sub_ps(acc[2 * r + 1], _mm256_cvtpd_ps(_mm256_fmaddsub_pd(fr, dh, _mm256_mul_pd(fi, sh))));
        asm volatile("" : "+x"(fr), "+x"(fi));
      }
      asm volatile("" : "+x"(dl), "+x"(dh), "+x"(sl), "+x"(sh));
    }
    best = std::min(best, seconds_since(start));
  }
  for (const __m128& a : acc) checksum += _mm_cvtss_f32(a);
  return best;
}

// The same 16 complex updates per step in LAPACK's form: per row, the real
// and the imaginary part of the multiplier each meet four columns in one
// float fused multiply-add (8 accumulators of four complex values, combined
// once at the end as such kernels do).
__attribute__((target("avx2,fma"))) double float_update_seconds(float& checksum) {
  __m256 acc[8];
  for (__m256& a : acc) a = _mm256_set1_ps(1.0f);
  __m256 u = _mm256_set_ps(1e-3f, 2e-3f, 3e-3f, 4e-3f, 5e-3f, 6e-3f, 7e-3f, 8e-3f);
  __m256 fr = _mm256_set1_ps(1e-4f), fi = _mm256_set1_ps(2e-4f);
  double best = 1e30;
  for (int turn = 0; turn < turns; ++turn) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) {
      for (int r = 0; r < 4; ++r) {
        acc[2 * r] = _mm256_fnmadd_ps(fr, u, acc[2 * r]);
        acc[2 * r + 1] = _mm256_fnmadd_ps(fi, u, acc[2 * r + 1]);
        asm volatile("" : "+x"(fr), "+x"(fi));
      }
      asm volatile("" : "+x"(u));
    }
    best = std::min(best, seconds_since(start));
  }
  for (const __m256& a : acc) checksum += _mm256_cvtss_f32(a);
  return best;
}

}  // namespace

int main() {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    std::printf("update_floor_benchmark: this CPU has no AVX2 with FMA, nothing to measure\n");
    return 0;
  }
  float checksum = 0.0f;
  const double updates = 16.0 * double(iterations);
  const double exact = exact_update_seconds(checksum) / updates;
  const double single = float_update_seconds(checksum) / updates;
  std::printf("inner update, operands in registers, ns per complex update (best of %d turns)\n", turns);
  std::printf("  exact (product in double, rounded to float): %.4f\n", exact * 1e9);
  std::printf("  single precision, fused (LAPACK's kernels):  %.4f\n", single * 1e9);
  std::printf("  ratio: %.2f   (checksum %g)\n", exact / single, double(checksum));
  return 0;
}
#else
int main() {
  std::printf("update_floor_benchmark: measures the x86-64 AVX2 inner updates only\n");
  return 0;
}
#endif
