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
// file or a word that is not a number). No limit on the number of rows.
//
// Inputs:
//   name  the table file
// Returns the table, at least one row.
// Throws DriverError naming the file and the fault unless the table holds at
// least one row, every value is a finite number, every resistivity is
// greater than 0 and the stresses rise strictly from row to row.
ResistivityTable read_resistivity_table(const std::string& name);

// Piecewise-linear lookup of a table.
//
// Inputs:
//   table  at least one row (as read_resistivity_table gives it)
//   s      the stress, V/m
// Returns the resistivity (the table's unit): rho of the first row below the
// table, of the last row above it, else linear interpolation on the first
// interval that holds s. A table of one row is a constant.
double interpolate_rho(const ResistivityTable& table, double s);
