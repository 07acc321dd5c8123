// The run configuration listing "Data/Results/Config" + run suffix + ".dat":
// the grid and output settings of the pass, written once when the result
// files are created and never read back.
//
// Labels are free-format records; the value arrays are written 20 values a
// line ("(2X, ES23.15E3)", "(4X, I1)" or "(2X, A10)" each). A last line of 1
// to 3 values is ended by a blank; a last line of 4 or more values stays open
// until the next free-format record ends it, and an array that fills its
// last line completely, or has no values, is followed by a line holding one
// blank.
#include <functional>
#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

constexpr int values_per_line = 20;

// Free-format record of the items (one leading blank; a record of an empty
// text holds one blank).
void free_line(std::ostream& out, std::initializer_list<ff::Item> items) {
  out << ff::list_directed(items) << '\n';
}
void empty_line(std::ostream& out) {
  free_line(out, {""});
}

// Writes the value fields given by `field(1..count)` under the line rule.
void value_lines(std::ostream& out, int count, const std::function<std::string(int)>& field) {
  int c = 0;
  for (int v = 1; v <= count; ++v) {
    out << field(v);
    c += 1;
    if (c == values_per_line) {
      out << '\n';
      c = 0;
    }
  }
  if (c <= 3) empty_line(out);
}

std::string real_field(double value) {
  return "  " + ff::edit_es(value, 23, 15, 3);
}

void reals(std::ostream& out, int count, const std::function<double(int)>& value) {
  value_lines(out, count, [&](int v) { return real_field(value(v)); });
}

// Interior cells, layer by layer, each layer row by row: v = 1.. maps to
// (i, j, k) with i fastest.
struct InteriorCell {
  int i, j, k;
};
InteriorCell interior_cell(int v) {
  const auto& sha = sha_variables;
  const int nx = sha.ni - 2;
  const int ny = sha.nj - 2;
  const int r = v - 1;
  return {2 + r % nx, 2 + (r / nx) % ny, 2 + r / (nx * ny)};
}
int interior_count() {
  const auto& sha = sha_variables;
  return (sha.ni - 2) * (sha.nj - 2) * (sha.nk - 2);
}

void imp_di(std::ostream& out) {
  const auto& sha = sha_variables;
  reals(out, sha.ni - 2, [&](int v) { return sha.ldx(v + 1) / sha.lengconv; });
}
void imp_dj(std::ostream& out) {
  const auto& sha = sha_variables;
  // Sector angles of a radial grid in degrees (lengconvy is rad per degree).
  reals(out, sha.nj - 2, [&](int v) { return sha.ldy(v + 1) / sha.lengconvy; });
}
void imp_dk(std::ostream& out) {
  const auto& sha = sha_variables;
  reals(out, sha.nk - 2, [&](int v) { return sha.ldz(v + 1) / sha.lengconv; });
}
void imp_cx(std::ostream& out) {
  const auto& sha = sha_variables;
  reals(out, sha.ni - 2, [&](int v) { return sha.lcx(v + 1) / sha.lengconv; });
}
void imp_cy(std::ostream& out) {
  const auto& sha = sha_variables;
  // Block-centre positions are lengths in every grid kind, radial included.
  reals(out, sha.nj - 2, [&](int v) { return sha.lcy(v + 1) / sha.lengconv; });
}
void imp_cz(std::ostream& out) {
  const auto& sha = sha_variables;
  reals(out, interior_count(), [&](int v) {
    const InteriorCell c = interior_cell(v);
    return sha.lcz(c.i, c.j, c.k) / sha.lengconv;
  });
}
void imp_ba(std::ostream& out) {
  const auto& sha = sha_variables;
  value_lines(out, interior_count(), [&](int v) {
    const InteriorCell c = interior_cell(v);
    return "    " + ff::edit_i(sha.lib(c.i, c.j, c.k), 1);
  });
}
void imp_ti(std::ostream& out) {
  const auto& sha = sha_variables;
  reals(out, sha.nimp, [&](int v) { return sha.timp(v) / sha.timeconv; });
}
void imp_outres(std::ostream& out) {
  const auto& sha = sha_variables;
  value_lines(out, sha.noutr, [&](int v) { return "  " + fixed_text(sha.voutres(v), 10); });
}
void imp_outwell(std::ostream& out) {
  const auto& sha = sha_variables;
  value_lines(out, sha.noutw, [&](int v) { return "  " + fixed_text(sha.voutwell(v), 10); });
}

}  // namespace

void write_run_configuration(std::ostream& out) {
  const auto& sha = sha_variables;
  empty_line(out);
  free_line(out, {" MESHTYPE       ", fixed_text(sha.meshtype, 20)});
  free_line(out, {" WORKUNITS      ", fixed_text(sha.workunits, 20)});
  empty_line(out);
  free_line(out, {" Nx ", sha.ni - 2});
  free_line(out, {" Ny ", sha.nj - 2});
  free_line(out, {" Nz ", sha.nk - 2});
  empty_line(out);
  free_line(out, {" NTImp", sha.nimp});
  free_line(out, {" NOUTR", sha.noutr});
  free_line(out, {" NOUTW", sha.noutw});
  empty_line(out);
  empty_line(out);

  auto section = [&](const char* label, void (*values)(std::ostream&), int blank_lines) {
    free_line(out, {label});
    values(out);
    for (int b = 0; b < blank_lines; ++b) empty_line(out);
  };
  section(" DI ", imp_di, 1);
  section(" DJ ", imp_dj, 1);
  section(" DK ", imp_dk, 1);
  section(" X - Coordinate ", imp_cx, 1);
  section(" Y - Coordinate ", imp_cy, 1);
  section(" Z - Coordinate ", imp_cz, 1);
  section(" ACTBLOCKS ", imp_ba, 2);
  section(" PRINT TIMES ", imp_ti, 1);
  section(" PRINT OUTRES ", imp_outres, 1);
  section(" PRINT OUTWELL ", imp_outwell, 1);
}

}  // namespace fimres
