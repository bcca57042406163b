// Text files of the driver, owned for the duration of one step (closed on
// every path, outputs checked when closed).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct DriverFileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};

// An open file and the name it was opened under (for messages).
struct DriverFile {
  std::unique_ptr<std::FILE, DriverFileCloser> file;
  std::string name;
  std::FILE* get() const { return file.get(); }
  explicit operator bool() const { return bool(file); }
};

// Opens an output.
//
// Inputs:
//   name  the file, in the working directory
//   mode  "w" or "a", as for fopen
// Returns the open file.
// Throws DriverError "Can not open file NAME for writing: REASON".
DriverFile open_output_file(const std::string& name, const char* mode = "w");

// Closes an output and checks that everything reached the disk; a closed
// (empty) file is left alone.
//
// Throws DriverError "Error writing file NAME: REASON" for a failed write
// (disk full, I/O error).
void close_output_checked(DriverFile& file);

// Returns true if the file can be opened for reading (the existence test of
// the run).
bool input_file_opens(const std::string& name);

// Returns the message for a required input that does not open:
// "Can not open file NAME for reading !\n".
std::string cannot_open_message(const std::string& name);
