// The command line of the field map.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tools/fieldmap/field_map_grid.h"

struct FieldMapRequest {
  std::filesystem::path results_dir = ".";  // the solved problem's directory
  std::optional<MapWindow> window;          // --window rmin rmax zmin zmax, m; default from the geometry
  int nr = 0;                               // --grid nr nz; 0: default spacing
  int nz = 0;
  int threads = 0;                          // --threads N; 0: every core
  bool help = false;                        // -h / --help
};

// Reads the command line of the field map.
//
// Inputs:
//   arguments  the arguments after the program name
// Returns the request: directory, window (m), grid (2 to the side limit
// per side), threads, help.
// Throws RunError naming the argument and what was expected for an unknown
// option, a missing or malformed value, a value out of range or a second
// directory.
FieldMapRequest parse_field_map_arguments(std::span<const std::string> arguments);

// Checks a typed-in window against the arrangement.
//
// Inputs:
//   window    the window, m
//   geometry  planar or axisymmetric
// Throws RunError unless it is a proper rectangle above the ground plane
// (z_min >= 0) and, in axisymmetric geometry, right of the axis (r_min >= 0).
void check_map_window(const MapWindow& window, Geometry geometry);

// Returns the --help text.
const char* field_map_usage();
