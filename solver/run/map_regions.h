// The stage that maps the regions of the arrangement right after the
// contour check (a region declared twice differently is refused before
// anything is solved), and the region-map file "norvex.reg".
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "solver/problem/region_map.h"

struct RunState;

inline constexpr const char* region_file_name = "norvex.reg";

// Builds the map of run.model's regions, keeps it in run.regions and gives
// the model the face rule of every conductor node.
//
// Outputs:
//   run  regions set; model.conductor_face set (last_node + 1 entries);
//        warnings appended to the report
// Throws RunError for a region declared twice differently (build_region_map).
void map_regions(RunState& run);

// Appends the listing of the regions to the report, after every other
// section of it (the driver and users' scripts read the sections before).
void write_region_listing(RunState& run);

// Writes "norvex.reg" into a directory: the regions, their media, the sides
// that face them and their outlines.
//
// Inputs:
//   map        from build_region_map
//   directory  the run directory; empty for the working directory
// Throws RunError naming the file when it cannot be written.
void write_region_file(const RegionMap& map, const std::filesystem::path& directory);

// Returns the listing of the regions for norvex.out and norvex.sum: per
// region a point inside it, its medium and the boundary sides around it.
//
// Inputs:
//   map           from build_region_map
//   axisymmetric  names the coordinates r, z (else x, y)
//   resistive     lists the resistivities too (field type 2)
std::string region_listing(const RegionMap& map, bool axisymmetric, bool resistive);
