#include "driver/driver_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/driver_error.h"

DriverFile open_output_file(const std::string& name, const char* mode) {
  const bool append = std::string(mode) == "a";
  // Without blocking: a FIFO in the place of an output would wait for a
  // reader for ever (the open fails with ENXIO when there is none).
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  struct stat st {};
  const bool fifo = (fd < 0 && errno == ENXIO) || (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode));
  if (fifo) {
    if (fd >= 0) ::close(fd);
    throw DriverError("Can not open file " + name + " for writing: " + name +
                      " is a FIFO (named pipe), not a regular file\n");
  }
  if (fd < 0) throw DriverError("Can not open file " + name + " for writing: " + std::strerror(errno) + "\n");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  DriverFile f{std::unique_ptr<std::FILE, DriverFileCloser>(::fdopen(fd, mode)), name};
  if (!f) {
    const int error = errno;
    ::close(fd);
    throw DriverError("Can not open file " + name + " for writing: " + std::strerror(error) + "\n");
  }
  return f;
}

void close_output_checked(DriverFile& f) {
  if (!f) return;
  // Ownership ends before fclose, which invalidates the stream even when it fails; otherwise the
  // closer would close it again after the throw.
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
