// Shared pieces of the result-output tests: a temporary working folder, a
// small padded grid written into the shared state, reading text files back,
// and VTK's own reader run through Debian's Python.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres::output_test {

namespace fs = std::filesystem;

// Makes a fresh folder the current directory for the life of the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) : previous_(fs::current_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two test runs at the same time apart.
    std::string name = "fimres_" + tag + "_" + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised test names
    }
    folder_ = fs::temp_directory_path() / name;
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }
  ~TempFolder() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return folder_; }

 private:
  fs::path previous_;
  fs::path folder_;
};

// A padded grid of nx x ny x nz blocks in the shared state: cell numbers
// idm(i, j, k) = i + ni (j-1) + ni nj (k-1), every interior block active
// except the listed padded positions.
struct Position {
  int i, j, k;
};
inline void make_padded_grid(int nx, int ny, int nz, const std::vector<Position>& inactive = {}) {
  auto& sha = sha_variables;
  sha.nx = nx;
  sha.ny = ny;
  sha.nz = nz;
  sha.ni = nx + 2;
  sha.nj = ny + 2;
  sha.nk = nz + 2;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.idm.allocate(sha.ni, sha.nj, sha.nk);
  sha.lib.allocate(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        sha.idm(i, j, k) = i + sha.ni * (j - 1) + sha.ni * sha.nj * (k - 1);
        const bool interior =
            i >= 2 && i <= sha.ni - 1 && j >= 2 && j <= sha.nj - 1 && k >= 2 && k <= sha.nk - 1;
        sha.lib(i, j, k) = interior ? 1 : 0;
      }
    }
  }
  for (const Position& p : inactive) sha.lib(p.i, p.j, p.k) = 0;
  sha.nb = 0;
  for (const int flag : sha.lib) sha.nb += flag;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> read_lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when Debian's Python has VTK's reader (python3-vtk9).
inline bool vtk_reader_available() {
  return std::system("/usr/bin/python3 -c 'import vtk' >/dev/null 2>&1") == 0;
}

// What vtkUnstructuredGridReader saw in `file` (see vtk_reader_check.py).
inline nlohmann::json read_with_vtk(const fs::path& file) {
  const fs::path script = fs::path(FIMRES_SOURCE_DIR) / "tests/output/vtk_reader_check.py";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + fs::absolute(file).string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return nlohmann::json{{"errors", {"popen failed"}}};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  if (status != 0) return nlohmann::json{{"errors", {"reader failed: " + output}}};
  return nlohmann::json::parse(output);
}

// opm-common's Python readers (python3-opm-common) are installed.
inline bool opm_available() {
  return std::system("/usr/bin/python3 -c 'import opm.io.ecl' >/dev/null 2>&1") == 0;
}

// What opm-common's reader of `kind` ("file", "egrid", "erst", "esmry", ...)
// saw in `file`, as tests/output/eclipse_reader_check.py prints it;
// {"error": <the reader's output>} when the reader failed.
template <class Json = nlohmann::json>
Json read_with_opm(const std::string& kind, const fs::path& file) {
  const fs::path script = fs::path(FIMRES_SOURCE_DIR) / "tests/output/eclipse_reader_check.py";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' " + kind + " '" +
                              fs::absolute(file).string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return Json{{"error", "popen failed"}};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) return Json{{"error", output}};
  return Json::parse(output);
}

}  // namespace fimres::output_test
