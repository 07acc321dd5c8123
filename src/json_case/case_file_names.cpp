#include "json_case/case_file_names.hpp"

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "common/text.hpp"

namespace fimres {

namespace {

namespace fs = std::filesystem;

// The folder the run makes before it writes a result file.
constexpr std::string_view results_folder = "Data/Results";

// The widest decimal text of a report or well number.
const std::string widest_number = std::to_string(std::numeric_limits<int>::max());

std::string_view last_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder a file at `path` lands in: "." for a bare name.
std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view folder = path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder.empty() ? "/" : std::string(folder);
}

// Why files whose longest path is `longest` cannot be opened, or "". The
// files are named in the words as `prefix` (cut to an excerpt) + `suffix`.
std::string files_fault(std::string_view longest, std::string_view prefix,
                        std::string_view suffix) {
  const std::size_t name = last_part(longest).size();
  if (name > file_name_max) {
    return "gives files named \"" + excerpt(prefix) + std::string(suffix) + "\" of up to " +
           std::to_string(name) + " characters: a file name takes at most " +
           std::to_string(file_name_max);
  }
  if (longest.size() > path_max) {
    return "gives file paths of up to " + std::to_string(longest.size()) +
           " characters: a path takes at most " + std::to_string(path_max);
  }
  return "";
}

// Why the folder `folder` cannot take the files the run writes into it, or "".
std::string folder_fault(const std::string& folder) {
  std::error_code ignored;
  const fs::file_status status = fs::status(folder, ignored);
  const std::string named = "names the folder \"" + excerpt(folder) + "\", which ";
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return named + "is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return named + "the run cannot write into";
    return "";
  }
  if (fs::path(folder).lexically_normal() == fs::path(results_folder)) return "";
  return named + "does not exist: the files go into a folder that exists, or into " +
         std::string(results_folder) + ", which the run makes";
}

}  // namespace

std::string path_fault(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    return "holds a zero character, which no file name can hold";
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (part.size() > file_name_max) {
      return "holds a part of " + std::to_string(part.size()) + " characters (\"" +
             excerpt(part, 40) + "\"): a file name takes at most " + std::to_string(file_name_max);
    }
    start = slash + 1;
  }
  if (path.size() > path_max) {
    return "is " + std::to_string(path.size()) + " characters long: a path takes at most " +
           std::to_string(path_max);
  }
  return "";
}

std::string vtk_folder_fault(std::string_view folder) {
  std::string words = path_fault(folder);
  if (!words.empty()) return words;
  const std::string well_file =
      std::string(folder) + "Well" + widest_number + "_" + widest_number + ".vtk";
  words = files_fault(well_file, last_part(folder), "Well<w>_<n>.vtk");
  if (!words.empty()) return words;
  return folder_fault(folder_of(well_file));
}

std::string vtk_name_fault(std::string_view folder, std::string_view name) {
  // The files' own names first: their last part is the name's with "_<n>.vtk".
  const std::string base = std::string(folder) + std::string(name);
  const std::string file = base + "_" + widest_number + ".vtk";
  std::string words = files_fault(file, last_part(base), "_<n>.vtk");
  if (!words.empty()) return words;
  words = path_fault(name);
  if (!words.empty()) return words;
  // The folder itself passed; a name holding "/" lands in another one.
  if (name.find('/') == std::string_view::npos) return "";
  return folder_fault(folder_of(file));
}

std::string quoted_name_fault(std::string_view name, std::string_view words) {
  return "\"" + excerpt(name) + "\" " + std::string(words);
}

}  // namespace fimres
