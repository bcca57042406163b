// The constants of the physics, defined once.
#pragma once

// The double nearest pi (what 4 atan(1) gives).
inline constexpr double pi = 3.141592653589793;
// F/m, the permittivity of free space as the solver has always used it: the
// charges and densities of stored results are in its units.
inline constexpr double eps0 = 8.852e-12;
