// Edit descriptors that append to a record in place, for writers of long
// records (result files hold millions of fields): the same characters as
// the descriptors of fortran_format.hpp, without a string per field.
#pragma once

#include <string>

namespace fimres::ff {

// edit_es(v, w, d, e) appended to `out`.
void append_es(std::string& out, double v, int w, int d, int e = -1);

}  // namespace fimres::ff
