/*
 * Turns the words after --inception into settings: the gas comes first and supplies the default
 * streamer constant, then options follow in any order, each at most once and each with a value
 * checked against its range.
 */
#include "solver/run/inception_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "solver/base/run_error.h"

namespace {

constexpr const char* option_list = "--pressure BAR, --temperature CELSIUS and --k VALUE";

// The whole word is a finite number, else none.
bool parse_number(const std::string& word, double& value) {
  // For an empty word strtod stops at the start, which is also the end, so the test below would
  // accept it as 0.
  if (word.empty()) return false;
  // strtod sets errno on overflow but never clears it, so an old error would reject a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return errno == 0 && end == word.c_str() + word.size() && std::isfinite(value);
}

// Moves i on to the value, so the caller's loop continues with the next option. The range excludes
// lo and includes hi: a pressure of 0 is refused, 100 accepted.
double option_value(const std::vector<std::string>& a, std::size_t& i, const char* what, double lo, double hi) {
  const std::string& option = a[i];
  if (i + 1 >= a.size())
    throw RunError("\nError: " + option + " needs a value (" + what + ").\n");
  const std::string& word = a[++i];
  double v = 0.0;
  if (!parse_number(word, v) || !(v > lo) || !(v <= hi))
    throw RunError("\nError: " + option + " \"" + word + "\" is not " + what + ".\n");
  return v;
}

}  // namespace

InceptionSettings parse_inception_options(const std::vector<std::string>& a) {
  // A second word starting with "--" is an option, as in "--inception --k 9", so the gas was left
  // out.
  if (a.size() < 2 || a[1].rfind("--", 0) == 0)
    throw RunError("\nError: --inception needs the gas: air or SF6 (ferrinl --inception GAS [" +
                   std::string(option_list) + "]).\n");
  const std::optional<Gas> gas = find_gas(a[1]);
  if (!gas) throw RunError("\nError: unknown gas \"" + a[1] + "\" for --inception: the gases known are air and SF6.\n");
  InceptionSettings s;
  s.gas = *gas;
  // Set before the options are read, so that --k replaces it.
  s.k = gas->streamer_constant;
  bool seen_p = false, seen_t = false, seen_k = false;
  for (std::size_t i = 2; i < a.size(); ++i) {
    const std::string& o = a[i];
    // Picks the flag of the named option; null means the word is no known option, which also
    // catches a stray value.
    bool* seen = o == "--pressure" ? &seen_p : o == "--temperature" ? &seen_t : o == "--k" ? &seen_k : nullptr;
    if (!seen)
      throw RunError("\nError: unknown option \"" + o + "\" after --inception (the options are " +
                     std::string(option_list) + ").\n");
    if (*seen) throw RunError("\nError: " + o + " is given twice.\n");
    *seen = true;
    // Pressures beyond 100 bar and temperatures beyond 1000 degC are far
    // outside every measured coefficient.
    if (o == "--pressure") s.pressure_bar = option_value(a, i, "a pressure in bar above 0 and up to 100", 0.0, 100.0);
    if (o == "--temperature")
      s.temperature_celsius =
          option_value(a, i, "a temperature in degrees Celsius above -273.15 and up to 1000", -273.15, 1000.0);
    if (o == "--k") s.k = option_value(a, i, "a streamer constant above 0 and up to 100", 0.0, 100.0);
  }
  return s;
}
