// Fortran-style formatted output.
//
// Every console line, log line and text result of fimres goes through these
// routines, so that columns, blank fields, asterisk overflows and exponent
// widths come out exactly as the described edit descriptors give them
// (the behaviour of gfortran's formatted and list-directed output).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fimres::ff {

// One value handed to a format. Integers and reals keep their Fortran kind,
// because list-directed output lays out them differently: int is a 4-byte
// integer, long long an 8-byte one, float a single-precision real, double a
// double-precision real, bool a logical; the text kinds are character values.
using Item =
    std::variant<int, long long, float, double, bool, std::string, std::string_view, const char*>;

// Single edit descriptors. A value that does not fit its width fills the
// field with asterisks. `e` < 0 means the descriptor gave no exponent width.
// w == 0 (I0, F0.d) asks for the minimal width; E and ES need w >= 1 and
// E needs d >= 1 (std::invalid_argument otherwise).
std::string edit_i(long long v, int w, int m = -1);       // Iw, Iw.m
std::string edit_f(double v, int w, int d);               // Fw.d
std::string edit_e(double v, int w, int d, int e = -1);   // Ew.d, Ew.dEe
std::string edit_es(double v, int w, int d, int e = -1);  // ESw.d, ESw.dEe
std::string edit_a(std::string_view s, int w = -1);       // A, Aw
std::string edit_l(bool v, int w);                        // Lw

// A real in scientific notation with `d` decimals and no blanks, for a
// console line: ESw.dE2 while the exponent fits two digits and ESw.dE3
// beyond, so the letter E is always written ("1.000000E-300", where ES16.6
// gives "1.000000-300").
std::string scientific(double v, int d);

// Renders a whole format such as "(10X,A,F5.1,A,I2)" with the given values:
// repeat counts, nested groups, quoted literals, nX, '/', format reversion,
// and output stopping at the first data descriptor that has no value left.
// Records are separated by '\n'; no trailing newline is added.
// Throws std::invalid_argument for a malformed format and for a value whose
// kind does not suit its descriptor (I: int/long long; F, E, ES: float/double;
// A: text; L: bool).
std::string format(std::string_view fmt, const std::vector<Item>& items);
inline std::string format(std::string_view fmt, std::initializer_list<Item> items) {
  return format(fmt, std::vector<Item>(items));
}

// List-directed ("free-format", PRINT *) record as gfortran writes it:
// one leading blank, each item in its default layout.
std::string list_directed(const std::vector<Item>& items);
inline std::string list_directed(std::initializer_list<Item> items) {
  return list_directed(std::vector<Item>(items));
}

// Convenience: write a formatted or list-directed record to standard output
// followed by a newline.
void print(std::string_view fmt, std::initializer_list<Item> items);
void print_list(std::initializer_list<Item> items);

}  // namespace fimres::ff
