#include "solver/base/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "solver/base/run_error.h"

namespace {

constexpr const char* temporary_marker = ".ferrin-";

// The listings a run writes as it goes: a reader sees how far it got.
bool is_listing(const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  return file == "norvex.out" || file == "norvex.con";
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
  if (::lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(name.c_str());
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) cannot_open(name, errno == EEXIST ? EISDIR : errno);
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
  std::string leaf = ".";
  leaf += path.filename().string();
  leaf += temporary_marker;
  leaf += "XXXXXX";
  const std::string pattern = (path.parent_path() / leaf).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) cannot_open(name, errno);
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
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec))
    throw RunError("Can not open file " + name + " for reading: " + name + " is a directory, not a file\n");
  TextFile f = try_open_for_reading(name);
  if (!f) throw RunError("Can not open file " + name + " for reading !\n");
  return f;
}

TextFile try_open_for_reading(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return TextFile{nullptr, name, PendingReplacement{}};
  return TextFile{FilePtr(std::fopen(name.c_str(), "r")), name, PendingReplacement{}};
}

TextFile open_for_writing(const std::string& name, const char* mode) {
  if (std::string(mode) == "a") {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) cannot_open(name, errno);
    return from_descriptor(fd, name, "a");
  }
  return is_listing(name) ? create_fresh(name) : create_replacement(name);
}

void close_checked(TextFile& f) {
  if (!f) return;
  std::FILE* raw = f.file.release();
  const bool write_failed = std::ferror(raw) != 0 || std::fflush(raw) != 0;
  const int saved_errno = errno;
  const bool close_failed = std::fclose(raw) != 0;
  if (write_failed || close_failed) {
    f.pending = PendingReplacement{};  // the previous file stays
    throw RunError("Error writing file " + f.name + ": " + std::strerror(close_failed ? errno : saved_errno) + "\n");
  }
  if (f.pending.temporary.empty()) return;
  if (std::rename(f.pending.temporary.c_str(), f.name.c_str()) != 0) {
    const int error = errno;
    f.pending = PendingReplacement{};
    throw RunError("Error writing file " + f.name + ": " + std::strerror(error) + "\n");
  }
  f.pending.temporary.clear();
}

void flush_checked(TextFile& f) {
  if (!f) return;
  if (std::ferror(f.get()) != 0 || std::fflush(f.get()) != 0)
    throw RunError("Error writing file " + f.name + ": " + std::strerror(errno) + "\n");
}

bool file_opens(const std::string& name) {
  return bool(try_open_for_reading(name));
}

bool is_temporary_output_name(const std::string& file_name) {
  return !file_name.empty() && file_name[0] == '.' && file_name.find(temporary_marker) != std::string::npos;
}

std::string file_in(const std::filesystem::path& directory, const std::string& name) {
  return directory.empty() ? name : (directory / name).string();
}
