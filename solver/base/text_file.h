// Text files owned for the duration of one stage (closed on every path).
//
// An output opened with "w" is never written in place: it is written to a
// temporary file in the same directory and renamed over its name only when
// it is complete and checked (close_checked), so a killed or failed run
// leaves the previous file whole, and a link in the way is replaced, never
// followed. Only the listings that show how far a run got (the report
// "norvex.out" and the contours "norvex.con") are written as the run goes;
// each is created fresh, a link in the way removed, never followed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The temporary file of an output until it is renamed over its name: removed
// when the output is abandoned (an error, an exception).
struct PendingReplacement {
  std::string temporary;  // empty once renamed, or for a file written in place
  PendingReplacement() = default;
  explicit PendingReplacement(std::string name) : temporary(std::move(name)) {}
  PendingReplacement(PendingReplacement&& other) noexcept : temporary(std::move(other.temporary)) {
    other.temporary.clear();
  }
  PendingReplacement& operator=(PendingReplacement&& other) noexcept;
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;
  ~PendingReplacement();
};

// An open file and the name it was opened under (for messages).
struct TextFile {
  FilePtr file;
  std::string name;
  PendingReplacement pending;  // outputs replaced whole: the temporary file
  std::FILE* get() const { return file.get(); }
  explicit operator bool() const { return bool(file); }
};

// The name of a run's file, by which it is opened and named in messages.
//
// Inputs:
//   directory  the run directory; empty for the working directory
//   name       the file's name within it
// Returns the name itself for an empty directory, directory/name otherwise.
std::string file_in(const std::filesystem::path& directory, const std::string& name);

// Opens a required input. Only a regular file is read: a FIFO, a socket or a
// device in its place is refused before anything is read (a FIFO would hang
// the run, a device has no end).
//
// Inputs:
//   name  the file (as file_in gives it)
// Returns the open file.
// Throws RunError "Can not open file NAME for reading !" when it does not
// exist, "Can not open file NAME for reading: REASON" when it does not open
// for another reason (REASON from the system, "Permission denied"), and
// "... NAME is a directory, not a file" or "... NAME is a FIFO (named pipe),
// not a regular file" (a socket, a character or block device) for what is
// no file.
TextFile open_for_reading(const std::string& name);

// Opens an input that may be absent.
//
// Inputs:
//   name  the file
// Returns the open file, or an empty TextFile (false, name kept) if it does
// not open or is a directory.
// Throws RunError as open_for_reading for a FIFO, a socket or a device.
TextFile try_open_for_reading(const std::string& name);

// Opens an output.
//
// Inputs:
//   name  the file
//   mode  "w" writes a replacement (see above; the listings are created
//         fresh), "a" appends without following a link
// Returns the open file; for "w" but a listing, the temporary file is the one
// open and `pending` holds its name.
// Throws RunError "Can not open file NAME for writing: REASON" on failure.
TextFile open_for_writing(const std::string& name, const char* mode = "w");

// Opens an output that is thrown away ("/dev/null"): the report of stages
// run only for what they read.
//
// Returns the open file.
// Throws RunError when /dev/null cannot be opened.
TextFile open_discarding_output();

// Closes an output and checks that everything reached the disk; a
// replacement is then renamed over its name. A closed (empty) file is left
// alone.
//
// Outputs:
//   file  closed; its temporary file renamed, or removed on failure
// Throws RunError "Error writing file NAME: REASON" for a failed write (disk
// full, I/O error) or rename, leaving the previous file as it was.
void close_checked(TextFile& file);

// Hands everything written so far to the system (a listing then shows how
// far the run got). The file stays open.
//
// Throws RunError "Error writing file NAME: REASON" for a failed write, as
// close_checked does.
void flush_checked(TextFile& file);

// Returns true if the file can be opened for reading and is not a directory
// (the existence test of the run; nothing is read, so a FIFO does not hang
// it).
bool file_opens(const std::string& name);

// Returns true for the name (without directory) of an output's temporary
// file: ".NAME.ferrin-PID-XXXXXX" beside NAME, PID the writer's process id
// (".NAME.ferrin-XXXXXX" from earlier versions).
bool is_temporary_output_name(const std::string& file_name);

// Removes the temporary files of outputs whose writer is gone (killed before
// it could rename them): no process has the id in the name and nobody holds
// the lock a writer keeps on its temporary file. The temporary files of a
// writer at work (the field map in the same directory) stay.
//
// Inputs:
//   directory          the run directory; empty for the working directory
//   also_unattributed  remove too the temporary files without a process id
//                      (of an earlier version, whose writer cannot be told)
void remove_abandoned_temporaries(const std::filesystem::path& directory, bool also_unattributed);
