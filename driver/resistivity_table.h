// Resistivity against field stress, read from "rho_vol.in" (volume, Ohm.m)
// or "rho_sur.in" (surface, Ohm), and its piecewise-linear lookup.
#pragma once

#include <string>
#include <vector>

struct ResistivityTable {
  std::vector<double> stress;  // per row: stress in the unit the solver writes (V/m), rising
  std::vector<double> rho;     // per row: resistivity (Ohm.m or Ohm)
};

// Reads pairs of stress and resistivity until a stress cannot be read (end of
// file or a word that is not a number). The table must hold at least one row,
// every value must be a finite number, every resistivity
// greater than 0, and the stresses must
// rise strictly from row to row; otherwise the message names the file and the
// fault. No limit on the number of rows.
ResistivityTable read_resistivity_table(const std::string& name);

// The resistivity at stress s: rho of the first row below the table, of the
// last row above it, else linear interpolation on the
// first interval that holds s. A table of one row is a constant.
double interpolate_rho(const ResistivityTable& table, double s);
