#include "driver/driver_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/driver_error.h"

DriverFile open_output_file(const std::string& name, const char* mode) {
  DriverFile f{std::unique_ptr<std::FILE, DriverFileCloser>(std::fopen(name.c_str(), mode)), name};
  if (!f) throw DriverError("Can not open file " + name + " for writing: " + std::strerror(errno) + "\n");
  return f;
}

void close_output_checked(DriverFile& f) {
  if (!f) return;
  std::FILE* raw = f.file.release();
  const bool write_failed = std::ferror(raw) != 0;
  const int saved_errno = errno;
  const bool close_failed = std::fclose(raw) != 0;
  if (write_failed || close_failed)
    throw DriverError("Error writing file " + f.name + ": " +
                      std::strerror(close_failed ? errno : saved_errno) + "\n");
}

bool input_file_opens(const std::string& name) {
  // Without blocking and without reading: a FIFO does not hang the test.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string cannot_open_message(const std::string& name) {
  return "Can not open file " + name + " for reading !\n";
}
