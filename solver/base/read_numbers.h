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

// Reads the next word of a file as a whole number (base 10, the whole word).
//
// Inputs:
//   file  the open file, read from where it stands
//   what  the quantity expected, for the message (e.g. "the number of ranges")
// Outputs:
//   value  the number; untouched at the end of the file
// Returns false at the end of the file, true when a number was read.
// Throws RunError (naming the file, the word and `what`) when the word is not
// a whole number or is out of the range of int, or is longer than 4096
// characters.
bool read_int(TextFile& file, int& value, const std::string& what);

// As read_int, for a finite real number; a word that is not one, or an
// infinity or not-a-number, throws RunError naming the file, word and `what`.
bool read_float(TextFile& file, double& value, const std::string& what);

// As read_int / read_float, but the end of the file is bad content too.
// Returns the number read.
// Throws RunError "... the file ends where WHAT was expected" at the end of
// the file, and as read_int / read_float for a bad word.
int require_int(TextFile& file, const std::string& what);
double require_float(TextFile& file, const std::string& what);

// Ends the run for bad content in a file.
//
// Inputs:
//   file    the file, named in the message
//   detail  what was wrong, without a final stop
// Throws RunError "Error in file NAME: DETAIL.\n", always.
[[noreturn]] void throw_bad_content(const TextFile& file, const std::string& detail);
