// The messages of the checks that judge the problem file as a whole,
// located at the line of norvex.in they concern.
#pragma once

#include <cstdio>
#include <string>

// Refuses the problem: throws RunError "\nError in norvex.in, line N: WHAT\n".
//
// Inputs:
//   line  the line of norvex.in, from 1
//   what  the fault, with the points concerned and how to mend it
[[noreturn]] void refuse_problem_line(int line, const std::string& what);

// Warns of something the run goes on with, on the error stream
// ("Warning: norvex.in, line N: WHAT") and in the echo ("** Warning: ...").
//
// Inputs:
//   echo  the echo, or null
//   line  the line of norvex.in, from 1
//   what  what was found
void warn_problem_line(std::FILE* echo, int line, const std::string& what);
