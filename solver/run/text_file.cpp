/*
 * Opens and closes the C streams held by TextFile; the required opens and the checked close report
 * a failure as a RunError with the file name.
 */
#include "solver/run/text_file.h"

#include <cerrno>
#include <cstring>

#include "solver/run/run_error.h"

TextFile open_for_reading(const std::string& name) {
  TextFile f = try_open_for_reading(name);
  if (!f) throw RunError("Can not open file " + name + " for reading !\n");
  return f;
}

TextFile try_open_for_reading(const std::string& name) {
  return TextFile{FilePtr(std::fopen(name.c_str(), "r")), name};
}

TextFile open_for_writing(const std::string& name, const char* mode) {
  TextFile f{FilePtr(std::fopen(name.c_str(), mode)), name};
  if (!f) throw RunError("Can not open file " + name + " for writing: " + std::strerror(errno) + "\n");
  return f;
}

void close_checked(TextFile& f) {
  if (!f) return;
  // Released so that the FilePtr deleter cannot close the stream a second time.
  std::FILE* raw = f.file.release();
  const bool write_failed = std::ferror(raw) != 0;
  // fclose may overwrite errno, so the earlier value is kept for a failure only ferror saw.
  const int saved_errno = errno;
  const bool close_failed = std::fclose(raw) != 0;
  if (write_failed || close_failed)
    throw RunError("Error writing file " + f.name + ": " +
                   std::strerror(close_failed ? errno : saved_errno) + "\n");
}

bool file_opens(const std::string& name) {
  return bool(try_open_for_reading(name));
}
