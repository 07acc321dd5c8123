/*
 * Result text takes one of three routes: streams created or appended to and finished by
 * close_result, whole files that replace_result writes beside the old one and renames over it, and
 * number lines built in memory before they reach a stream. While files_written is false, the open
 * functions hand out unopened streams and close_result leaves them unchecked. Failed opens and
 * writes stop the run through file_failure. Block records keep their line position in the shared
 * counter numimp, and restart_together decides whether the processes split a restart record
 * between them.
 */
#include "output/print_data.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/fortran_fields.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "linear/comm.hpp"

namespace fimres {

namespace {

// An error of 0 means the system gave no reason, so the message then ends after `what`.
[[noreturn]] void file_failure(const std::string& path, std::string_view what, int error) {
  std::string message = " Result file " + path + " " + std::string(what);
  if (error != 0) message += ": " + std::string(std::strerror(error));
  stop_run(exit_run_failed, message);
}

// Two blanks and the value as "ES23.15E3", appended to `out`.
void append_value(std::string& out, double value) {
  out += "  ";
  ff::append_es(out, value, 23, 15, 3);
}

// The same followed by a tab: one cell of a result table.
void append_cell(std::string& out, double value) {
  append_value(out, value);
  out += '\t';
}

bool files_written = true;

}  // namespace

void set_result_files_written(bool written) { files_written = written; }
bool result_files_written() { return files_written; }

std::string run_suffix() {
  return std::string(trim_right(sha_variables.simulation_output));
}

// With the suffix "Base", the base "Well_3" and ".txt" give "Data/Results/Well_3Base.txt".
std::string result_file(std::string_view base, std::string_view extension) {
  return "Data/Results/" + std::string(base) + run_suffix() + std::string(extension);
}

std::ofstream create_result(const std::string& path) {
  if (!files_written) return {};
  errno = 0;
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file) file_failure(path, "cannot be created", errno);
  return file;
}

std::ofstream append_result(const std::string& path) {
  if (!files_written) return {};
  // Append mode would create a missing file, which would then lack its head, so existence is
  // tested before opening.
  if (!std::filesystem::is_regular_file(path)) {
    file_failure(path, "cannot be opened for appending", ENOENT);
  }
  errno = 0;
  std::ofstream file(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!file) file_failure(path, "cannot be opened for appending", errno);
  return file;
}

std::string part_path(const std::string& path) {
  return path + ".part";
}

void replace_result(const std::string& path, std::string_view text) {
  replace_result(path, [text](std::ostream& out) { out << text; });
}

void replace_result(const std::string& path, const std::function<void(std::ostream&)>& write) {
  if (!files_written) return;
  const std::string part = part_path(path);
  std::ofstream file = create_result(part);
  // Cleared after the open, so that a reason found below comes from writing or closing.
  errno = 0;
  write(file);
  file.close();
  // Tested after close, because buffered text may reach the disk only then; a failed write must
  // not get as far as the rename.
  if (!file) {
    // The stop may end the process without unwinding: remove first.
    const int reason = errno;
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    file_failure(part, "cannot be written", reason);
  }
  if (const std::error_code error = put_part_in_place(path)) {
    file_failure(path, "cannot be replaced by " + part, error.value());
  }
}

std::error_code put_part_in_place(const std::string& path) {
  const std::string part = part_path(path);
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
  }
  return error;
}

void remove_stale_parts() {
  constexpr std::string_view part = ".part";
  std::error_code error;
  // Paths are gathered first and removed after the loop, so the folder does not change while it is
  // being iterated. A folder that cannot be opened gives an empty loop.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator("Data/Results", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(part)) continue;
    const std::string_view written = std::string_view(name).substr(0, name.size() - part.size());
    if (written == "Restart.rst" || written.ends_with(".json") ||
        (written.starts_with("Percentage") && written.ends_with(".dat"))) {
      stale.push_back(entry.path());
    }
  }
  for (const auto& path : stale) std::filesystem::remove(path, error);
}

void close_result(std::ofstream& file, const std::string& path) {
  // An unopened stream turns bad at its first output, which is no failure on a process that writes
  // no files.
  if (!files_written) return;
  file.flush();
  const bool written = static_cast<bool>(file);
  file.close();
  if (!written) file_failure(path, "cannot be written", errno);
}

std::string table_cell(double value) {
  std::string cell;
  append_cell(cell, value);
  return cell;
}

void write_cell(std::ostream& out, double value, std::string_view advance) {
  out << table_cell(value);
  std::string choice(trim(advance));
  for (char& c : choice) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (choice != "NO") out << '\n';
}

std::string table_row(double time, const std::function<double(int cell)>& value_at,
                      double factor) {
  const auto& sha = sha_variables;
  // A process that writes no files skips the formatting.
  if (!files_written) return {};
  std::string line;
  // A cell is 2 + 23 + 1 = 26 characters; with nb = 3 the row needs 26 * 4 + 2 = 106, the time
  // cell and the closing blank and line end included.
  line.reserve(26 * (static_cast<std::size_t>(std::max(sha.nb, 0)) + 1) + 2);
  append_cell(line, time);
  for (int b = 1; b <= sha.nb; ++b) append_cell(line, value_at(sha.idv(b)) * factor);
  line += blank_record;
  return line;
}

void print_data(std::ostream& out, const Array<double, 1>& values, double factor) {
  print_cells(
      out, [&values](int cell) { return values(cell); }, factor);
}

namespace {

// One block-array record of value_at(idv(b)), b = 1..nb, each value
// appended by `append` (25 characters), a line ending after the value that
// brings numimp to a multiple of nb (numimp comes back to where it started,
// after a whole record of blocks). With `together` every process appends the
// values of its share of the blocks and rank 0 writes the joined shares;
// otherwise a process that writes no files skips the formatting.
template <typename Append>
void print_record(std::ostream& out, const std::function<double(int cell)>& value_at, Append append,
                  bool together) {
  auto& sha = sha_variables;
  if (sha.nb < 1) return;
  together = together && comm::size() > 1;
  if (!together && !files_written) return;
  int first = 1;
  int last = sha.nb;
  if (together) {
    // The product is formed in long long so that nb * share cannot overflow int. Neighbouring
    // shares meet without gap or overlap: 10 blocks on 4 processes give 1-2, 3-5, 6-7 and 8-10.
    // With fewer blocks than processes some shares are empty (last = first - 1).
    const long long nb = sha.nb;
    const int share = comm::rank();
    const int shares = comm::size();
    first = static_cast<int>(nb * share / shares) + 1;
    last = static_cast<int>(nb * (share + 1) / shares);
  }
  const int start = sha.numimp % sha.nb;
  std::string line;
  line.reserve(25 * static_cast<std::size_t>(last - first + 1) + 1);
  for (int b = first; b <= last; ++b) {
    append(line, value_at(sha.idv(b)));
    // b counts over the whole record, not the share, so the joined text breaks where a single
    // process would break it. With nb = 4 and start = 1 the line ends after block 3, and block 4
    // opens the next.
    if ((start + b) % sha.nb == 0) line += '\n';
  }
  sha.numimp = start;
  // Each process must reach this call, even with an empty share; that is why the early return
  // above does not apply when `together` holds.
  if (together) line = comm::join_on_rank0(line);
  if (files_written) out << line;
}

bool restart_together = false;

}  // namespace

void print_cells(std::ostream& out, const std::function<double(int cell)>& value_at,
                 double factor) {
  print_record(
      out, value_at, [factor](std::string& line, double v) { append_value(line, v * factor); },
      /*together=*/false);
}

// A negative value fills all 24 characters (sign, digit, point, 16 decimals, four-character
// exponent after the E), so the leading blank is what separates it from its neighbour.
void append_restart_value(std::string& out, double value) {
  out += ' ';
  ff::append_es(out, value, 24, 16, 3);
}

void print_restart_data(std::ostream& out, const Array<double, 1>& values) {
  print_restart_cells(out, [&values](int cell) { return values(cell); });
}

void print_restart_cells(std::ostream& out, const std::function<double(int cell)>& value_at) {
  print_record(out, value_at, append_restart_value, restart_together);
}

// The earlier setting is kept and put back by the destructor, so an inner object that ends does
// not switch off the mode of an outer one.
RestartFormattedTogether::RestartFormattedTogether() : before_(restart_together) {
  restart_together = true;
}

RestartFormattedTogether::~RestartFormattedTogether() { restart_together = before_; }

}  // namespace fimres
