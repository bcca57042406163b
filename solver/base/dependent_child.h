// A child process that works for its parent and must not outlive it: a
// parent that is killed takes the child with it, so nothing goes on
// solving (and holding the working directory) in its name.
#pragma once

#include <sys/types.h>

// Called in a child right after fork. The child is killed (SIGKILL) when the
// parent ends, and ends at once (status 1) if the parent ended before that
// was arranged. The descriptors of directories the child inherited (the
// locks of the working directory and of a private directory) are closed:
// only the parent holds the locks, so they are free the moment it ends.
//
// Inputs:
//   parent  the parent's process id, taken before the fork
void become_dependent_child(pid_t parent);
