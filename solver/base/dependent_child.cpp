#include "solver/base/dependent_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// Every open descriptor above the console's, from /proc/self/fd.
std::vector<int> inherited_descriptors() {
  std::vector<int> fds;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return fds;
  const int own = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end == '\0' && end != entry->d_name && fd > STDERR_FILENO && fd != own) fds.push_back(int(fd));
  }
  ::closedir(listing);
  return fds;
}

}  // namespace

void become_dependent_child(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before the line above sent no signal.
  if (::getppid() != parent) ::_exit(1);
  for (const int fd : inherited_descriptors()) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) ::close(fd);
  }
}
