// Text files owned for the duration of one stage (closed on every path).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An open file and the name it was opened under (for messages).
struct TextFile {
  FilePtr file;
  std::string name;
  std::FILE* get() const { return file.get(); }
  explicit operator bool() const { return bool(file); }
};

// Opens a required input; failure is "Can not open file NAME for reading !".
TextFile open_for_reading(const std::string& name);
// Opens an input that may be absent; an empty TextFile if it does not open.
TextFile try_open_for_reading(const std::string& name);
// Opens an output ("w" or "a"); failure names the file and ends the run.
TextFile open_for_writing(const std::string& name, const char* mode = "w");
// Closes an output and checks that everything reached the disk; a failed
// write (disk full, I/O error) names the file and ends the run.
void close_checked(TextFile& file);
// True if the file can be opened for reading (the existence test of the run).
bool file_opens(const std::string& name);
