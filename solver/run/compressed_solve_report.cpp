/*
 * Prints the listing of a compressed solve from two finished summaries, working out only the
 * storage sizes itself. The solve's summary decides whether anything is written; the collocation
 * lines close the listing and need both summaries marked as used.
 */
#include "solver/run/compressed_solve_report.h"

void report_compressed_solve(std::FILE* out, const CompressedSolveSummary& s, const CollocationCompression& c) {
  if (!s.used) return;
  std::fputs("\n##\t Solution of the system in compressed form\t##\n\n", out);
  std::fprintf(out, "Method: hierarchical matrix, far blocks by adaptive cross approximation with partial\n"
                    "        pivoting, solved by restarted GMRES with the dense diagonal blocks as preconditioner\n");
  std::fprintf(out, "Unknowns                        = %d\n", s.unknowns);
  std::fprintf(out, "Cluster size / admissibility    = %d / %g\n", s.leaf_size, s.eta);
  std::fprintf(out, "Accuracy of the low-rank blocks = %g\n", s.accuracy);
  std::fprintf(out, "Blocks (low rank / all)         = %zu / %zu, largest rank %d\n", s.low_rank_blocks, s.blocks,
               s.largest_rank);
  // A complex value takes two doubles, 16 bytes, against 8 for a real one: 1048576 stored values
  // print as 16.0 MiB or 8.0 MiB. The count is made a double before the product, so large counts
  // cannot overflow.
  if (s.complex_values)
    std::fprintf(out, "Values stored                   = %zu complex (%.1f MiB)\n", s.stored_values,
                 double(s.stored_values) * 16.0 / (1024.0 * 1024.0));
  else
    std::fprintf(out, "Values stored                   = %zu (%.1f MiB)\n", s.stored_values,
                 double(s.stored_values) * 8.0 / (1024.0 * 1024.0));
  // With 1000000 dense values and 250000 stored, this reads 4.00.
  std::fprintf(out, "Compression ratio               = %.2f (values of the dense matrix over those stored)\n",
               s.compression_ratio);
  std::fprintf(out, "Right-hand sides                = %d\n", s.right_hand_sides);
  std::fprintf(out, "Iterations                      = %d\n", s.iterations);
  // Both numbers are only printed; a residual above its target does not stop the report here.
  std::fprintf(out, "Relative residual |b - A x|/|b| = %.3e (target %.1e)\n", s.relative_residual,
               s.target_residual);
  if (!c.used) return;
  std::fprintf(out, "Collocation evaluation          = far field of %zu / %zu blocks in low rank (accuracy %g), "
                    "compression ratio %.2f\n",
               c.low_rank_blocks, c.blocks, c.accuracy, c.compression_ratio);
  std::fprintf(out, "Collocation check               = node %d of the highest stress summed directly: "
                    "relative difference %.1e\n",
               c.checked_node, c.checked_difference);
}
