// The record form of the ECLIPSE-format files (OUTPUT.EGRID, OUTPUT.UNRST,
// OUTPUT.SMSPEC, OUTPUT.UNSMRY): big-endian Fortran sequential unformatted.
//
// Every record is framed by a 4-byte length before and after its body. An
// array is one header record (keyword of 8 characters, item count, type of 4
// characters: 16 bytes) followed by its items cut into data records of at
// most 1000 numbers or 105 words of 8 characters. "MESS" arrays and arrays
// of count 0 have the header record only.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace fimres {

// Item types of an array: INTE 32-bit integers, REAL single precision, DOUB
// double precision, LOGI logicals (1 true, 0 false), CHAR words of 8
// characters (blank-padded or cut), MESS no items.
template <class T>
inline constexpr const char* eclipse_type_of() {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return "INTE";
  } else if constexpr (std::is_same_v<T, float>) {
    return "REAL";
  } else if constexpr (std::is_same_v<T, double>) {
    return "DOUB";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "LOGI";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "CHAR";
  } else {
    static_assert(!sizeof(T*), "ECLIPSE arrays hold int32_t (INTE), float (REAL), double (DOUB), "
                               "bool (LOGI) or std::string (CHAR) items only");
    return "";
  }
}

// Writes one array: its header record, then its data records. The keyword
// is blank-padded or cut to 8 characters. Write errors show in the stream's
// state, which the caller checks when it closes the file (close_result).
template <class T>
void write_eclipse_array(std::ostream& file, std::string_view keyword, std::span<const T> items);

// A "MESS" array: the header record alone.
void write_eclipse_message(std::ostream& file, std::string_view keyword);

// Opens an ECLIPSE-format result file: `append` false creates it (replacing
// an old file), true appends to an existing one. A file that cannot be
// opened stops the run naming it.
std::ofstream open_eclipse_file(const std::string& path, bool append);

// "Data/Results/OUTPUT" + run suffix + "." + `extension`. The run suffix
// (`simulation_output` without trailing blanks) is empty for a single run and
// the first base-case pass, "Base" for the second pass, so each pass leaves
// its own complete ECLIPSE case (OUTPUT.*, OUTPUTBase.*) beside the other.
std::string eclipse_file_path(std::string_view extension);

}  // namespace fimres
