// The vectors of the blocked eliminations: four or eight doubles in one
// register, written with the compiler's vector types so that any target
// gets vector instructions (the arithmetic of each lane is the plain IEEE
// operation), and the forms of the loops that use them. Private to the
// elimination files: the helpers are inlined into loops compiled for
// several instruction sets.
#pragma once

#include <cstring>
#include <type_traits>

// The helpers are inlined: the warning that their calling convention
// depends on the instruction set does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

// The vector helpers are inlined into the loops that use them, so that each
// loop is compiled for the instruction set of the function it lands in.
#define FERRIN_ALWAYS_INLINE inline __attribute__((always_inline))

namespace elimination_vectors {

// Four doubles (SSE2 as a pair of registers, AVX2 as one) and eight (AVX-512).
using Doubles4 = double __attribute__((vector_size(32)));
using Doubles8 = double __attribute__((vector_size(64)));
template <class Vec>
constexpr int lanes = int(sizeof(Vec) / sizeof(double));

template <class Vec>
FERRIN_ALWAYS_INLINE Vec load(const double* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class Vec>
FERRIN_ALWAYS_INLINE void store(double* p, Vec v) {
  std::memcpy(p, &v, sizeof v);
}
// x in every lane (not as 0 + x, which would turn -0 into +0).
template <class Vec>
FERRIN_ALWAYS_INLINE Vec splat_as(double x) {
  if constexpr (lanes<Vec> == 4)
    return Vec{x, x, x, x};
  else
    return Vec{x, x, x, x, x, x, x, x};
}

// *p in every lane, read from memory by the broadcast itself (in the load
// unit). Otherwise the compiler loads the value and spreads it with
// shuffles, work for the vector pipes that a register block needs for its
// multiplications and additions (measured: the complex AVX-512 loop 1.6
// times slower, the real AVX2 loop 1.5 times). The forms: the build's
// baseline (the plain splat), AVX2, AVX-512, and AVX-512's eight-double
// loops in the baseline instruction set (the plain splat), which lets a
// processor without AVX-512 check those loops.
enum class Form { baseline, avx2, avx512, eight_doubles_baseline };
template <Form F>
using VectorOf = std::conditional_t<F == Form::avx512 || F == Form::eight_doubles_baseline, Doubles8, Doubles4>;

template <Form F>
FERRIN_ALWAYS_INLINE VectorOf<F> broadcast(const double* p) {
  VectorOf<F> v;
  // Clang checks the operand's size against the instruction set of the
  // template itself, not of the loop it is inlined into: it (the fuzz build)
  // takes the plain splat, which gives the same values.
#if defined(__x86_64__) && !defined(__clang__)
  if constexpr (F == Form::avx512) {
    asm("vbroadcastsd %1, %0" : "=v"(v) : "m"(*p));
    return v;
  } else if constexpr (F == Form::avx2) {
    asm("vbroadcastsd %1, %0" : "=x"(v) : "m"(*p));
    return v;
  }
#endif
  v = splat_as<VectorOf<F>>(*p);
  return v;
}

}  // namespace elimination_vectors
