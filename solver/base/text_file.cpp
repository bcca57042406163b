#include "solver/base/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "solver/base/run_error.h"

namespace {

constexpr const char* temporary_marker = ".ferrin-";

// The listings a run writes as it goes: a reader sees how far it got.
bool is_listing(const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  return file == "norvex.out" || file == "norvex.con";
}

// Tests only: FERRIN_TEST_KILL_AT, "before:NAME" or "after:NAME", kills the
// run (SIGKILL) right before or right after the output NAME is put in place,
// so that the tests of killed runs can stop a run at every file boundary.
// Nothing else reads it; it is never set in use.
constexpr const char* kill_hook_variable = "FERRIN_TEST_KILL_AT";

void kill_if_asked(const char* when, const std::string& name) {
  const char* at = std::getenv(kill_hook_variable);
  if (at == nullptr) return;
  if (std::string(when) + ":" + std::filesystem::path(name).filename().string() == at) ::kill(::getpid(), SIGKILL);
}

const char* file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

[[noreturn]] void not_regular(const std::string& name, mode_t mode) {
  throw RunError("Can not open file " + name + " for reading: " + name + " is " + file_kind(mode) +
                 ", not a regular file\n");
}

// An input opened without blocking and examined before anything is read: a
// FIFO without a writer would hang the run in the open or the first read,
// and a device has no end. Returns the open file; an empty one (its reason
// in `error`) when the name does not open; a directory in `is_directory`.
// Throws for anything that opens but is not a regular file.
TextFile open_input(const std::string& name, int& error, bool& is_directory) {
  error = 0;
  is_directory = false;
  TextFile input{nullptr, name, PendingReplacement{}};
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    error = errno;
    // A socket does not open (ENXIO): say what it is.
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) not_regular(name, st.st_mode);
    is_directory = error == EISDIR;
    return input;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int saved = errno;
    ::close(fd);
    if (S_ISDIR(st.st_mode)) {
      is_directory = true;
      error = EISDIR;
      return input;
    }
    if (st.st_mode == 0) {
      error = saved;
      return input;
    }
    not_regular(name, st.st_mode);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  input.file.reset(::fdopen(fd, "r"));
  if (!input.file) {
    error = errno;
    ::close(fd);
  }
  return input;
}

[[noreturn]] void cannot_open(const std::string& name, int error) {
  throw RunError("Can not open file " + name + " for writing: " + std::strerror(error) + "\n");
}

TextFile from_descriptor(int fd, const std::string& name, const char* mode) {
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int error = errno;
    ::close(fd);
    cannot_open(name, error);
  }
  return TextFile{FilePtr(f), name, PendingReplacement{}};
}

// Created fresh: whatever is in the way (a file, a symbolic or a hard link)
// is removed, not followed or truncated, and the new file is created
// exclusively, so a link put there in between is refused.
TextFile create_fresh(const std::string& name) {
  struct stat st {};
  const bool there = ::lstat(name.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode)) cannot_open(name, EISDIR);
  // The cause of a failure is that of the removal (an unwritable directory:
  // "Permission denied"), not that the old file is still there.
  if (there && ::unlink(name.c_str()) != 0) cannot_open(name, errno);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) cannot_open(name, errno);
  return from_descriptor(fd, name, "w");
}

TextFile create_replacement(const std::string& name) {
  const std::filesystem::path path(name);
  struct stat st {};
  // A directory in the way would only be found at the rename, after the work.
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::lstat(name.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    cannot_open(name, EISDIR);
  // Appended one piece at a time (GCC 12 warns, wrongly, on the chain of +).
  // The writer's process id in the name tells a later run whether the
  // writer is still there (remove_abandoned_temporaries).
  std::string leaf = ".";
  leaf += path.filename().string();
  leaf += temporary_marker;
  leaf += std::to_string(::getpid());
  leaf += "-XXXXXX";
  const std::string pattern = (path.parent_path() / leaf).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) cannot_open(name, errno);
  // Held while the file is written (a writer in another process-id space
  // is thus seen too); released when it is closed.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // mkstemp creates 0600; the result files are as readable as any other.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  TextFile f = from_descriptor(fd, name, "w");
  f.pending = PendingReplacement(buffer.data());
  return f;
}

}  // namespace

PendingReplacement& PendingReplacement::operator=(PendingReplacement&& other) noexcept {
  if (this != &other) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary = std::move(other.temporary);
    other.temporary.clear();
  }
  return *this;
}

PendingReplacement::~PendingReplacement() {
  if (!temporary.empty()) ::unlink(temporary.c_str());
}

TextFile open_for_reading(const std::string& name) {
  int error = 0;
  bool is_directory = false;
  TextFile f = open_input(name, error, is_directory);
  if (is_directory)
    throw RunError("Can not open file " + name + " for reading: " + name + " is a directory, not a file\n");
  if (f) return f;
  if (error == ENOENT) throw RunError("Can not open file " + name + " for reading !\n");
  throw RunError("Can not open file " + name + " for reading: " + std::strerror(error) + "\n");
}

TextFile try_open_for_reading(const std::string& name) {
  int error = 0;
  bool is_directory = false;
  return open_input(name, error, is_directory);
}

TextFile open_for_writing(const std::string& name, const char* mode) {
  if (std::string(mode) == "a") {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) cannot_open(name, errno);
    return from_descriptor(fd, name, "a");
  }
  return is_listing(name) ? create_fresh(name) : create_replacement(name);
}

TextFile open_discarding_output() {
  TextFile f{FilePtr(std::fopen("/dev/null", "w")), "/dev/null", PendingReplacement{}};
  if (!f) throw RunError("\nError: can not open /dev/null for writing: " + std::string(std::strerror(errno)) + "\n");
  return f;
}

void close_checked(TextFile& f) {
  if (!f) return;
  std::FILE* raw = f.file.release();
  const bool write_failed = std::ferror(raw) != 0 || std::fflush(raw) != 0;
  const int saved_errno = errno;
  const bool close_failed = std::fclose(raw) != 0;
  if (!write_failed && !close_failed) kill_if_asked("before", f.name);
  if (write_failed || close_failed) {
    f.pending = PendingReplacement{};  // the previous file stays
    throw RunError("Error writing file " + f.name + ": " + std::strerror(close_failed ? errno : saved_errno) + "\n");
  }
  if (!f.pending.temporary.empty()) {
    if (std::rename(f.pending.temporary.c_str(), f.name.c_str()) != 0) {
      const int error = errno;
      f.pending = PendingReplacement{};
      throw RunError("Error writing file " + f.name + ": " + std::strerror(error) + "\n");
    }
    f.pending.temporary.clear();
  }
  kill_if_asked("after", f.name);
}

void flush_checked(TextFile& f) {
  if (!f) return;
  if (std::ferror(f.get()) != 0 || std::fflush(f.get()) != 0)
    throw RunError("Error writing file " + f.name + ": " + std::strerror(errno) + "\n");
}

bool file_opens(const std::string& name) {
  // Without blocking, and without reading: a FIFO opens (and is refused
  // when it is read).
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return usable;
}

bool is_temporary_output_name(const std::string& file_name) {
  return !file_name.empty() && file_name[0] == '.' && file_name.find(temporary_marker) != std::string::npos;
}

std::string file_in(const std::filesystem::path& directory, const std::string& name) {
  return directory.empty() ? name : (directory / name).string();
}

namespace {

// The writer's process id in a temporary name ".NAME.ferrin-PID-XXXXXX", or
// 0 for a name without one (written by an earlier version).
pid_t temporary_writer(const std::string& file_name) {
  const std::size_t marker = file_name.rfind(temporary_marker);
  if (marker == std::string::npos) return 0;
  const std::string rest = file_name.substr(marker + std::strlen(temporary_marker));
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) return 0;
  errno = 0;
  const long pid = std::strtol(rest.c_str(), nullptr, 10);
  return errno == 0 && pid > 0 && pid <= 1L << 30 ? pid_t(pid) : 0;
}

// A writer is gone when no process has its id and nobody holds the lock
// that a writer keeps on its temporary file.
bool writer_is_gone(const std::filesystem::path& path, pid_t writer) {
  if (writer == ::getpid()) return false;
  if (::kill(writer, 0) == 0 || errno != ESRCH) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unlocked;
}

}  // namespace

void remove_abandoned_temporaries(const std::filesystem::path& directory, bool also_unattributed) {
  std::error_code ec;
  const std::filesystem::path where = directory.empty() ? std::filesystem::path(".") : directory;
  std::vector<std::filesystem::path> abandoned;
  for (const auto& entry : std::filesystem::directory_iterator(where, ec)) {
    const std::string file_name = entry.path().filename().string();
    if (!is_temporary_output_name(file_name)) continue;
    std::error_code kind;
    if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
    const pid_t writer = temporary_writer(file_name);
    if (writer == 0 ? also_unattributed : writer_is_gone(entry.path(), writer)) abandoned.push_back(entry.path());
  }
  for (const std::filesystem::path& path : abandoned) std::filesystem::remove(path, ec);
}
