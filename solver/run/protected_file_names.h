// The files a per-boundary table must never replace: what the user wrote
// (the problem, the table names, the driver's settings and resistivity
// tables, the point-wise surface resistivities), what this run writes itself
// (the report, the contours, the stored results and the files the driver
// reads back) and what the driver hands to the solver's later runs (the
// "v_norvex." files, the accumulated charges). A table named like one of
// them would destroy it, or change the next run of a series unnoticed.
#pragma once

#include <filesystem>
#include <string>

// The protected file a table name would overwrite. A name is caught by its
// spelling ("./norvex.in" too) and, when the file exists, by being the same
// file (a link to one of them).
//
// Inputs:
//   name       a path as given, relative to the run's directory
//   directory  the run directory; empty for the working directory
// Returns the protected file's name, or an empty string if it is none of them.
std::string protected_file_replaced_by(const std::string& name, const std::filesystem::path& directory = {});
