/*
 * Keeps a small text record on disk that ties a hash of the problem's values to the size and hash
 * of the stored result files. The checking and updating functions each read the record afresh
 * through read_record, which reduces it to one of five states, and then act on that state; nothing
 * is held in memory between calls. Marking, recording and updating all go through write_record,
 * which writes the whole text anew. A solve has to mark the results first and write the full
 * record last, because the state in between is what makes a half-replaced set recognisable.
 */
#include "solver/run/results_fingerprint.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "solver/base/content_hash.h"
#include "solver/base/run_error.h"

namespace {

// read_record matches this text as a prefix and fingerprint_line writes it, so a changed wording
// makes records already on disk read as damaged.
constexpr const char* header = "ferrinl fingerprint of the values of norvex.in:";
// Matched as a prefix too; the words that mark_results_incomplete puts after it are for the reader
// and can change freely.
constexpr const char* incomplete_mark = "ferrinl stored results incomplete:";
// Used for writing; parse_file_line has the same word inside its scan format, so the two must
// change together.
constexpr const char* file_tag = "file";
// A record lists two files in a few hundred bytes; a longer file is not one.
constexpr std::size_t longest_record = 4096;
constexpr const char* solve_again = "solve again (ferrinl -1)";

// One file line of the record: the bare name within the run directory, and the digest taken when
// the line was written.
struct RecordedFile {
  std::string name;
  FileDigest digest;
};

// What "norvex.fpr" says.
struct ResultsRecord {
  // absent means the file did not open, damaged that its text could not be read to the end as a
  // record, earlier_version that a valid first line has no file lines after it. The fingerprint is
  // meaningful in the last two states alone.
  enum class State { absent, incomplete, damaged, earlier_version, complete };
  State state = State::absent;
  std::uint64_t fingerprint = 0;
  // Kept so that update_recorded_file can write the first line again; the checks do not compare
  // it, since the count is already mixed into the fingerprint.
  std::size_t values = 0;  // of the problem fingerprinted
  std::vector<RecordedFile> files;
};

// Takes a line only if the scan uses all of it. %n stores how many characters were read and is not
// counted in the result, hence 3 conversions; a 17th hash digit or trailing text leaves used short
// of the line's length. The width 63 leaves room for the end mark in name[64], and a longer name
// fails at the size that should follow it.
std::optional<RecordedFile> parse_file_line(const std::string& line) {
  char name[64] = {};
  unsigned long long size = 0;
  std::uint64_t hash = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "file %63s %llu bytes, hash %16" SCNx64 "%n", name, &size, &hash, &used) != 3 ||
      std::size_t(used) != line.size())
    return std::nullopt;
  return RecordedFile{name, FileDigest{size, hash}};
}

// Never throws for bad content: the state tells the caller what was found. Once the file is open
// the state is set to damaged, so each early return below reports damage unless it has set another
// state first.
ResultsRecord read_record(const std::filesystem::path& directory) {
  ResultsRecord record;
  TextFile file = try_open_for_reading(file_in(directory, fingerprint_file_name));
  if (!file) return record;
  // One byte more than the limit is asked for, so that a file of 4097 bytes or more is told from
  // one of exactly 4096 without reading it all.
  std::string text(longest_record + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file.get()));
  record.state = ResultsRecord::State::damaged;
  if (text.size() > longest_record || std::ferror(file.get())) return record;
  // Tested before the text is split into lines, so a mark that was cut off after its prefix still
  // counts as incomplete and not as damaged.
  if (text.rfind(incomplete_mark, 0) == 0) {
    record.state = ResultsRecord::State::incomplete;
    return record;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // A last line without its line end is taken as a sign of a cut-off write, even if the line
    // itself would parse.
    if (end == std::string::npos) return record;  // a record ends with its line end
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // The scan starts just behind the prefix. A line going on with " 00000000000000ff (12 values)"
  // gives the fingerprint 255 and the count 12, that is 2 conversions.
  if (lines.empty() || lines[0].rfind(header, 0) != 0 ||
      std::sscanf(lines[0].c_str() + std::strlen(header), " %16" SCNx64 " (%zu values", &record.fingerprint,
                  &record.values) != 2)
    return record;
  // One line that does not parse, an empty one included, condemns the whole record: a partial list
  // must not pass for a complete one.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::optional<RecordedFile> entry = parse_file_line(lines[k]);
    if (!entry) return record;
    record.files.push_back(*entry);
  }
  record.state = record.files.empty() ? ResultsRecord::State::earlier_version : ResultsRecord::State::complete;
  return record;
}

// Shared by check_fingerprint and check_recorded_file, so that both refuse a marked set in the
// same words.
[[noreturn]] void refuse_incomplete(const std::filesystem::path& directory) {
  throw RunError("\nError: the stored results in " + file_in(directory, "norvex.q") + " and " +
                 file_in(directory, "norvex.rsl") +
                 " are incomplete: a solve began replacing them and did not complete (it was stopped or "
                 "failed), as " +
                 file_in(directory, fingerprint_file_name) + " records: " + solve_again + "\n");
}

[[noreturn]] void refuse_damaged(const std::filesystem::path& directory) {
  throw RunError("\nError: " + file_in(directory, fingerprint_file_name) +
                 ", the record of the stored results, is damaged: nothing shows that norvex.q and norvex.rsl "
                 "belong to one completed solve of norvex.in; " +
                 solve_again + "\n");
}

// Turns the read_failed flag into an exception, so that a digest of a partly read file is never
// compared or recorded.
FileDigest digest_of(TextFile& file) {
  bool read_failed = false;
  const FileDigest digest = digest_file(file.get(), read_failed);
  if (read_failed) throw RunError("\nError reading file " + file.name + ": " + std::strerror(errno) + "\n");
  return digest;
}

FileDigest digest_of_file(const std::filesystem::path& directory, const char* name) {
  TextFile file = open_for_reading(file_in(directory, name));
  return digest_of(file);
}

[[noreturn]] void refuse_unrecorded(const std::string& file_name, const std::filesystem::path& directory) {
  throw RunError("\nError: " + file_name + " is not the file recorded with the stored results in " +
                 file_in(directory, fingerprint_file_name) +
                 " (it was written or changed after the solve that recorded them): the stored results do not "
                 "belong together; " +
                 solve_again + "\n");
}

[[noreturn]] void refuse_unlisted(const std::string& file_name, const std::filesystem::path& directory) {
  throw RunError("\nError: " + file_name + " is not among the stored results recorded in " +
                 file_in(directory, fingerprint_file_name) + "; " + solve_again + "\n");
}

// Every file the record lists is the one recorded (a missing one is left
// for the run to report when it reads it).
void check_recorded_files(const ResultsRecord& record, const std::filesystem::path& directory) {
  // First the names the program expects are looked for in the record, so that a record listing one
  // file cannot vouch for two; then the listed files themselves are compared.
  for (const char* name : stored_result_file_names) {
    bool listed = false;
    for (const RecordedFile& entry : record.files) listed = listed || entry.name == name;
    if (!listed) refuse_unlisted(file_in(directory, name), directory);
  }
  for (const RecordedFile& entry : record.files) {
    const std::string name = file_in(directory, entry.name);
    std::error_code ec;
    // With the error code given, exists does not throw; a path that cannot be examined counts as
    // missing and is skipped as well.
    if (!std::filesystem::exists(name, ec)) continue;
    TextFile file = open_for_reading(name);
    if (!(digest_of(file) == entry.digest)) refuse_unrecorded(name, directory);
  }
}

// The caller supplies first_line with its line end, because read_record accepts no line without
// one. An empty file list yields a first line alone.
void write_record(const std::filesystem::path& directory, const std::string& first_line,
                  const std::vector<RecordedFile>& files) {
  TextFile out = open_for_writing(file_in(directory, fingerprint_file_name));
  std::fputs(first_line.c_str(), out.get());
  for (const RecordedFile& f : files)
    std::fprintf(out.get(), "%s %s %llu bytes, hash %016" PRIx64 "\n", file_tag, f.name.c_str(),
                 static_cast<unsigned long long>(f.digest.size), f.digest.hash);
  close_checked(out);
}

// The longest line has 95 characters (47 of header, 16 hash digits, up to 20 digits of count and
// the punctuation), so 160 are enough; a longer header must stay within that.
std::string fingerprint_line(std::uint64_t fingerprint, std::size_t values) {
  char line[160];
  std::snprintf(line, sizeof line, "%s %016" PRIx64 " (%zu values)\n", header, fingerprint, values);
  return line;
}

}  // namespace

std::uint64_t problem_fingerprint(const ProblemRecord& record) {
  // Feeds a word to the hash lowest byte first, by shifting and not by copying its memory, so the
  // fingerprint does not depend on the machine's byte order. The word 0x0102 goes in as 02, 01 and
  // six zero bytes.
  const auto mix = [](std::uint64_t hash, std::uint64_t word) {
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>((word >> (8 * k)) & 0xffu);
    return content_hash(hash, bytes, sizeof bytes);
  };
  // The count goes in ahead of the values, so that the length of the list takes part in the hash
  // as well as its contents.
  std::uint64_t hash = mix(content_hash_start, record.values.size());
  for (const double v : record.values) {
    const double value = v == 0.0 ? 0.0 : v;  // -0 is the same value
    std::uint64_t bits = 0;
    // Copying the bytes is the defined way to get at a double's bit pattern; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    hash = mix(hash, bits);
  }
  return hash;
}

void mark_results_incomplete(const std::filesystem::path& directory) {
  write_record(directory,
               std::string(incomplete_mark) +
                   " a solve began replacing norvex.q and norvex.rsl and has not completed; " + solve_again + "\n",
               {});
}

// Both digests are taken before the record is opened for writing, so a result file that cannot be
// read back throws while the incomplete mark is still in place.
void write_results_record(const ProblemRecord& record, const std::filesystem::path& directory) {
  std::vector<RecordedFile> files;
  for (const char* name : stored_result_file_names) files.push_back({name, digest_of_file(directory, name)});
  write_record(directory, fingerprint_line(problem_fingerprint(record), record.values.size()), files);
}

// The order of the tests matters: the incomplete, damaged and absent states are dealt with before
// the fingerprint is compared, because none of them carries a usable one.
void check_fingerprint(const ProblemRecord& problem, const std::filesystem::path& directory) {
  const ResultsRecord record = read_record(directory);
  using State = ResultsRecord::State;
  if (record.state == State::incomplete) refuse_incomplete(directory);
  if (record.state == State::damaged) refuse_damaged(directory);
  if (record.state == State::absent) {
    // Without both result files there is nothing to vouch for: the run reports the missing one.
    if (!file_opens(file_in(directory, "norvex.q")) || !file_opens(file_in(directory, "norvex.rsl"))) return;
    std::fputs("\nWarning: the stored results norvex.q and norvex.rsl carry no fingerprint of the problem "
               "they were computed for (norvex.fpr; results of an earlier version): nothing shows whether "
               "norvex.in has changed since. Solve again (ferrinl -1) to be sure.\n",
               stderr);
    return;
  }
  // Compared before the files, and for a record without a file list too, so a changed problem is
  // reported as such even when the result files have changed as well.
  if (record.fingerprint != problem_fingerprint(problem))
    throw RunError("\nnorvex.in has changed since the results were computed: solve again (ferrinl -1)\n");
  if (record.state == State::complete) check_recorded_files(record, directory);
  if (record.state == State::earlier_version)
    std::fputs("\nWarning: norvex.fpr, the fingerprint of the stored results, lists none of their files "
               "(results of an earlier version): nothing shows that norvex.q and norvex.rsl come from one "
               "completed solve. Solve again (ferrinl -1) to be sure.\n",
               stderr);
}

// Looks the file up by file_name, the bare name in the record, while the messages show file.name,
// the name it was opened under. The first entry with that name decides.
void check_recorded_file(TextFile& file, const std::string& file_name, const std::filesystem::path& directory) {
  const ResultsRecord record = read_record(directory);
  using State = ResultsRecord::State;
  if (record.state == State::absent || record.state == State::earlier_version) return;
  if (record.state == State::incomplete) refuse_incomplete(directory);
  if (record.state == State::damaged) refuse_damaged(directory);
  for (const RecordedFile& entry : record.files) {
    if (entry.name != file_name) continue;
    if (digest_of(file) == entry.digest) return;
    refuse_unrecorded(file.name, directory);
  }
  refuse_unlisted(file.name, directory);
}

void update_recorded_file(const std::string& file_name, const std::filesystem::path& directory) {
  ResultsRecord record = read_record(directory);
  // Leaving the other states alone matters: rewriting an incomplete or damaged record here would
  // turn it into a complete one without a solve.
  if (record.state != ResultsRecord::State::complete) return;
  bool changed = false;
  for (RecordedFile& entry : record.files) {
    if (entry.name != file_name) continue;
    const FileDigest now = digest_of_file(directory, file_name.c_str());
    changed = changed || !(now == entry.digest);
    entry.digest = now;
  }
  // The fingerprint and the count are copied from the record read above, as the problem's values
  // are not at hand here. With equal bytes, or a name the record does not list, nothing is
  // written.
  if (changed) write_record(directory, fingerprint_line(record.fingerprint, record.values), record.files);
}
