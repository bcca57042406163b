/*
 * Hashes the values of a problem and keeps the hash as one line of text beside the stored results,
 * to be recomputed and compared later. A solving run removes the line before it solves and writes
 * it after the results are reported. In the comparison a missing or unreadable line only warns,
 * while a different hash throws.
 */
#include "solver/run/results_fingerprint.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "solver/base/run_error.h"
#include "solver/base/text_file.h"

namespace {


// Written and matched word for word: after a change here, existing fingerprint files count as
// unreadable.
constexpr const char* header = "ferrinl fingerprint of the values of norvex.in:";

}  // namespace

std::uint64_t problem_fingerprint(const ProblemRecord& record) {
  std::uint64_t hash = 14695981039346656037ull;
  // Takes the bytes from the low end by shifting, so the hash does not depend on the machine's
  // byte order. The unsigned product wraps modulo 2^64, as intended.
  const auto mix = [&hash](std::uint64_t word) {
    for (int k = 0; k < 8; ++k) {
      hash ^= (word >> (8 * k)) & 0xffu;
      hash *= 1099511628211ull;
    }
  };
  mix(record.values.size());
  for (const double v : record.values) {
    const double value = v == 0.0 ? 0.0 : v;  // -0 is the same value
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    mix(bits);
  }
  return hash;
}

void forget_fingerprint(const std::filesystem::path& directory) {
  std::error_code ec;
  // The error code overload does not throw, so a directory without a fingerprint passes quietly.
  std::filesystem::remove(file_in(directory, fingerprint_file_name), ec);
}

void write_fingerprint(const ProblemRecord& record, const std::filesystem::path& directory) {
  TextFile file = open_for_writing(file_in(directory, fingerprint_file_name));
  // The hash is padded to 16 hexadecimal digits: 0x2a becomes 000000000000002a. The count is for
  // the reader; check_fingerprint does not parse it.
  std::fprintf(file.get(), "%s %016" PRIx64 " (%zu values)\n", header, problem_fingerprint(record),
               record.values.size());
  close_checked(file);
}

void check_fingerprint(const ProblemRecord& record, const std::filesystem::path& directory) {
  TextFile file = try_open_for_reading(file_in(directory, fingerprint_file_name));
  // Without both result files there is nothing to vouch for: the run reports the missing one.
  const bool results_there = file_opens(file_in(directory, "norvex.q")) && file_opens(file_in(directory, "norvex.rsl"));
  if (!file && !results_there) return;
  if (!file) {
    std::fputs("\nWarning: the stored results norvex.q and norvex.rsl carry no fingerprint of the problem "
               "they were computed for (norvex.fpr; results of an earlier version): nothing shows whether "
               "norvex.in has changed since. Solve again (ferrinl -1) to be sure.\n",
               stderr);
    return;
  }
  char line[160] = {};
  std::uint64_t stored = 0;
  // The conditions run in order: the number is parsed only behind a matching header.
  const bool read = std::fgets(line, sizeof line, file.get()) != nullptr &&
                    std::strncmp(line, header, std::strlen(header)) == 0 &&
                    std::sscanf(line + std::strlen(header), " %16" SCNx64, &stored) == 1;
  if (!read) {
    std::fputs("\nWarning: norvex.fpr, the fingerprint of the stored results, cannot be read: nothing shows "
               "whether norvex.in has changed since they were computed. Solve again (ferrinl -1) to be sure.\n",
               stderr);
    return;
  }
  if (stored != problem_fingerprint(record))
    throw RunError("\nnorvex.in has changed since the results were computed: solve again (ferrinl -1)\n");
}
