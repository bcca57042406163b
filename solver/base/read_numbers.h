// Number-by-number reading of the small text files that programs hand to
// each other (the driver's "v_" files, "norvex.q"). The numbers are words
// separated by any white space; a word that is not a number, or a number out
// of range for its type, is bad content and ends the run with a message that
// names the file; so does a word of more than 4096 characters. The end of the
// file is not an error here: the caller decides whether a short file is
// acceptable.
#pragma once

#include <string>

#include "solver/base/text_file.h"

// Reads the next word of file as an integer into value. Returns false (value
// untouched) at the end of the file. Throws RunError naming the file and
// `what` (e.g. "the number of ranges") if the word is not an integer.
bool read_int(TextFile& file, int& value, const std::string& what);

// The same for a finite real number.
bool read_float(TextFile& file, double& value, const std::string& what);

// As read_int / read_float, but the end of the file is bad content too.
int require_int(TextFile& file, const std::string& what);
double require_float(TextFile& file, const std::string& what);

// Throws RunError "Error in file NAME: DETAIL.\n".
[[noreturn]] void throw_bad_content(const TextFile& file, const std::string& detail);
