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

// Reads the arguments after the program name. Bad arguments end with a
// RunError that names the argument and what was expected.
FieldMapRequest parse_field_map_arguments(std::span<const std::string> arguments);

// Checks a window against the arrangement: a proper rectangle above the
// ground plane, and right of the axis in axisymmetric geometry (geometry 1).
void check_map_window(const MapWindow& window, Geometry geometry);

// The --help text.
const char* field_map_usage();
