// Names of files and folders a case gives: what the file system cannot open
// (a zero character, a part over 255 characters, a path over 4095), the VTK
// files' names with the widest report and well numbers at the edge of 255,
// and the folder they land in (one that exists, or the results folder the
// run makes).
#include "json_case/case_file_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fimres {
namespace {

namespace fs = std::filesystem;

bool says(const std::string& fault, const std::string& words) {
  return fault.find(words) != std::string::npos;
}

TEST(CaseFileNames, PathsTheSystemCannotOpen) {
  EXPECT_EQ(path_fault("Data/Input/mesh.grdecl"), "");
  EXPECT_EQ(path_fault(std::string(255, 'a') + "/" + std::string(255, 'b')), "");
  EXPECT_TRUE(
      says(path_fault("a/" + std::string(256, 'b') + "/c"), "holds a part of 256 characters"));
  EXPECT_TRUE(says(path_fault(std::string("mesh\0.grdecl", 12)), "zero character"));
  std::string long_path;
  for (int part = 0; part < 17; ++part) long_path += std::string(240, 'p') + "/";
  EXPECT_TRUE(says(path_fault(long_path), "is 4097 characters long: a path takes at most 4095"));
}

TEST(CaseFileNames, VtkFilesFitTheirNamesAndFolder) {
  const fs::path work = fs::temp_directory_path() / "fimres_case_file_names_test";
  fs::remove_all(work);
  fs::create_directories(work);
  std::ofstream(work / "file") << "not a folder\n";
  const std::string folder = work.string() + "/";

  // Reservoir files add "_<n>.vtk", n up to 10 digits: 240 + 15 = 255.
  EXPECT_EQ(vtk_folder_fault(folder), "");
  EXPECT_EQ(vtk_name_fault(folder, std::string(240, 'r')), "");
  EXPECT_TRUE(says(vtk_name_fault(folder, std::string(241, 'r')), "of up to 256 characters"));
  // A folder without a closing "/" is a prefix of the files' names.
  EXPECT_TRUE(says(vtk_name_fault(work.string() + "/pre", std::string(238, 'r')),
                   "of up to 256 characters"));
  // Well files add "Well<w>_<n>.vtk", 29 characters, to the folder's last part.
  EXPECT_EQ(vtk_folder_fault(folder + std::string(226, 'p')), "");
  EXPECT_TRUE(says(vtk_folder_fault(folder + std::string(227, 'p')), "Well<w>_<n>.vtk"));

  // The folder the files land in.
  EXPECT_TRUE(says(vtk_folder_fault(folder + "missing/"), "which does not exist"));
  EXPECT_TRUE(says(vtk_folder_fault(folder + "file/vtk/"), "which does not exist"));
  EXPECT_TRUE(says(vtk_folder_fault(folder + "file/"), "which is not a folder"));
  EXPECT_EQ(vtk_folder_fault(folder + "file"), "");  // files named "file<name>_<n>.vtk"
  EXPECT_TRUE(says(vtk_name_fault(folder, "sub/Res"), "which does not exist"));
  fs::create_directories(work / "sub");
  EXPECT_EQ(vtk_name_fault(folder, "sub/Res"), "");
  // The results folder is made by the run before it writes a file.
  EXPECT_EQ(vtk_folder_fault("Data/Results/"), "");
  EXPECT_EQ(vtk_folder_fault("./Data//Results/"), "");
  fs::remove_all(work);
}

}  // namespace
}  // namespace fimres
