// GRDECL mesh files: the corner-point description of a hexahedral grid.
//
// Keywords read (each keyword's data ends with "/"; "n*v" repeats v n times;
// "--" starts a comment that runs to the end of the line):
//   SPECGRID nx ny nz [1 ['F']]   one reservoir, Cartesian coordinates only
//   COORD    6(nx+1)(ny+1) values: per pillar, i fastest, the top point
//            x y z and then the bottom point x y z
//   ZCORN    8 nx ny nz corner depths: layers outermost; per layer its top
//            surface, then its bottom surface, each 2nx x 2ny values, i fastest
//   ACTNUM   nx ny nz values (optional)
//   GRIDUNIT unit name (optional): FEET, METRES or CM
// INCLUDE is refused; any other keyword is skipped with its data up to its
// "/" and named in `skipped`. Depths are positive downward; lengths are in
// the unit the case works in.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace fimres::grdecl {

// A mesh file that cannot be read or that describes no usable mesh: the
// message names the file and, where there is one, the line or the cell.
class MeshFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GrdeclFile {
  int nx = 0;
  int ny = 0;
  int nz = 0;
  std::vector<double> coord;         // 6(nx+1)(ny+1) pillar points, as in the file
  std::vector<double> zcorn;         // 8 nx ny nz corner depths, as in the file
  std::vector<int> actnum;           // nx ny nz activity flags; empty when the file has none
  std::string gridunit;              // first item of GRIDUNIT, upper case; empty when absent
  std::vector<std::string> skipped;  // keywords skipped, in file order
};

// Reads the file at `path` (opened directly). Throws MeshFileError.
GrdeclFile read_grdecl(const std::string& path);

}  // namespace fimres::grdecl
