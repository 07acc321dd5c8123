// Files and folders a case names (the corner-point mesh file, the VTK folder
// and file name), checked where the case is read: a name the system cannot
// open is a fault of the case, found before the run, not a failed write at
// the first report. Both readers print the same words after the key (a JSON
// case) or the record (a keyword case): `<key> "<name>" <words>`.
//
// The names are checked as the program keeps them (cut to their field of
// 2000 characters). Names that become parts of result file names (phases,
// components, species, result names) are kept in fields of 10 or 14
// characters, so no result path they make can grow past what a file system
// takes; they are checked for "/" and ".." where they are read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fimres {

// What a file system takes: the characters of one part of a path (between
// two "/"), and of a whole path.
inline constexpr std::size_t file_name_max = 255;
inline constexpr std::size_t path_max = 4095;

// Why a file named `path` cannot be opened as written: a zero character, a
// part longer than file_name_max, the whole longer than path_max. "" when
// none of these holds.
std::string path_fault(std::string_view path);

// The VTK files of a run are <folder><name>_<n>.vtk for the reservoir and
// <folder>Well<w>_<n>.vtk for the wells, the folder being a plain prefix.
// Why `folder` cannot take them: its text (path_fault), the well files'
// names, or the folder they land in, which must exist and take files, or be
// the results folder Data/Results, which the run makes before it writes.
// "" when the folder can take them.
std::string vtk_folder_fault(std::string_view folder);
// Why the reservoir files named `name` cannot be written in `folder` (one
// that vtk_folder_fault passed): the files' names with the widest report
// number, the name's text, or, for a name holding "/", the folder they land
// in.
std::string vtk_name_fault(std::string_view folder, std::string_view name);

// `"<name>" <words>`: the name as a fault line quotes it (an excerpt, with
// no raw byte), then the words of one of the checks above.
std::string quoted_name_fault(std::string_view name, std::string_view words);

}  // namespace fimres
