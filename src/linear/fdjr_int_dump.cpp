// Text dumps of the module-level Jacobian's two systems, for inspection.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "linear/fdjr_int.hpp"

namespace fimres::fdjr_int {

namespace {

std::ofstream open_dump(const std::string& name) {
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  if (!file) stop_run(exit_run_failed, " Error opening file " + name);
  return file;
}

void close_dump(std::ofstream& file, const std::string& name) {
  // Writes are buffered, so an earlier failure may only surface when close flushes. The stream
  // keeps its failed state, so this one test after closing covers every write made before it.
  file.close();
  if (!file) stop_run(exit_run_failed, " Error writing file " + name);
}

std::string scientific(double v) {
  return ff::edit_es(v, 23, 15, 3);
}

}  // namespace

void print_matriz() {
  const auto& s = sha_fdjr;
  const auto& v = vectors;
  const std::vector<std::string> names = {"ROW.txt",  "COL.txt",  "VAL.txt",  "RK.txt",
                                          "ROW2.txt", "COL2.txt", "VAL2.txt", "RK2.txt"};
  std::vector<std::ofstream> files;
  // All eight files are opened before anything is written, in the order of names, so files[f] and
  // names[f] stay paired for the numbered writes and the closing loop.
  for (const std::string& name : names) files.push_back(open_dump(name));
  for (int i = 1; i <= v.nnz; ++i) {
    files[0] << ff::edit_i(s.rowind(i), 6) << '\n';
    files[1] << ff::edit_i(s.colind(i), 6) << '\n';
    files[2] << scientific(s.acoo(i)) << "  \n";
  }
  for (int i = 1; i <= v.n; ++i) files[3] << scientific(v.rk(i)) << '\n';
  for (int i = 1; i <= v.nnz_2; ++i) {
    files[4] << ff::edit_i(s.rowind_2(i), 6) << '\n';
    files[5] << ff::edit_i(s.colind_2(i), 6) << '\n';
    files[6] << scientific(s.acoo_2(i)) << "  \n";
  }
  // Bounded by the vector's own length as well as the block count, so a shorter rk_2 is not read
  // past its end.
  const int rows_2 = std::min(s.nb, static_cast<int>(v.rk_2.size()));
  for (int i = 1; i <= rows_2; ++i) files[7] << scientific(v.rk_2(i)) << "  \n";
  for (std::size_t f = 0; f < files.size(); ++f) close_dump(files[f], names[f]);
}

void print_pattern() {
  const auto& s = sha_fdjr;
  const auto& v = vectors;
  // The occupied columns of each row; the file is written row by row, so
  // no n x n matrix is held.
  std::vector<std::set<int>> occupied(static_cast<std::size_t>(std::max(v.n, 0)));
  for (int k = 1; k <= v.nnz; ++k) {
    const int r = s.rowind(k);
    const int c = s.colind(k);
    // Entries outside 1..n are left out, as they would index past the row sets or the text line.
    // Values are not read, so a listed entry of 0 still counts as occupied, and the set merges
    // duplicates.
    if (r >= 1 && r <= v.n && c >= 1 && c <= v.n) {
      occupied[static_cast<std::size_t>(r - 1)].insert(c);
    }
  }
  const std::string name = "Pattern.txt";
  std::ofstream file = open_dump(name);
  std::string line;
  for (int r = 1; r <= v.n; ++r) {
    // Column c sits at offset 3(c - 1). With n = 3 and columns 1 and 3 occupied, the nine
    // characters are 1, 0 and 1, each followed by two blanks.
    line.assign(static_cast<std::size_t>(3 * v.n), ' ');
    for (int c = 1; c <= v.n; ++c) line[static_cast<std::size_t>(3 * (c - 1))] = '0';
    for (int c : occupied[static_cast<std::size_t>(r - 1)]) {
      line[static_cast<std::size_t>(3 * (c - 1))] = '1';
    }
    file << line << " \n";
  }
  for (int k = 0; k < 4; ++k) file << " \n";
  close_dump(file, name);
}

}  // namespace fimres::fdjr_int
