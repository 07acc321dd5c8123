// History-matching mode and the reader of its input file.
//
// The mode checks that Data/Input/HM.dat exists and ends: no time step is
// run. hm_read fills hm_variables from the file; no step of a run calls it.
//
// File layout (list-directed records: items separated by blanks or commas,
// a read that needs more items goes on to the next lines, the rest of a
// read's last line is skipped):
//   title line
//   label n_variables
//   label n_measures
//   heading line, then the n_variables names
//   heading line, then the n_variables weights
//   two heading lines, then n_measures rows of n_variables + 1 values
//   keyword records until "EOF":
//     "KrHM": label krmodel / label swc / label sor / label sgc, then a line
//       whose first item, when "KrEndPoints", is followed by label krw /
//       label kro / label krg
//     "Kinetics": sub-keywords until "Dissolution": "Adsorption" (heading,
//       3 values kwr, heading, 3 values kor), "Interception" (heading,
//       3 values kgo, heading, 3 values kgw), "Dissolution" (heading,
//       3 values kwo); any other sub-keyword line is skipped
//     any other keyword line is skipped
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "driver/hm_variables.hpp"
#include "driver/run_modes.hpp"
#include "keyword_case/record_reader.hpp"
#include "linear/comm.hpp"

namespace fimres {

namespace {

using keyword::Item;
using keyword::RecordReader;

constexpr std::size_t name_width = 20;

void print_line(std::string_view text) {
  ff::print("(A)", {text});
}

// The three lines of a present file.
void announce_reading() {
  print_line("");
  print_line(std::string("    Reading HM data file: ") + hm_input_file + " ");
  print_line("");
}

// The run stops: an error.
void print_missing_file_box() {
  print_line("");
  print_line("    ================================ ERROR ===============================");
  print_line("");
  print_line(fixed_text(std::string("        ERROR reading HM file: ") + hm_input_file, 73));
  print_line("        File not found");
  print_line("");
  print_line("    " + std::string(70, '='));
  print_line("");
}

// Reads the file's records into hm_variables; a failed read throws
// keyword::ReadError with the file, line and expected value.
class HmReader {
 public:
  explicit HmReader(RecordReader& in) : in_(in) {}

  void read() {
    auto& hm = hm_variables;
    skip_line("the title line");
    in_.read({label(), Item::integer(hm.n_variables, "the number of variables")});
    in_.read({label(), Item::integer(hm.n_measures, "the number of measures")});
    if (hm.n_variables < 0 || hm.n_measures < 0) {
      fail("the numbers of variables and measures cannot be negative");
    }
    hm.vnames.allocate(hm.n_variables);
    hm.vweight.allocate(hm.n_variables);
    hm.measures.allocate(hm.n_measures, hm.n_variables + 1);

    skip_line("the heading of the variable names");
    std::vector<Item> items;
    for (int v = 1; v <= hm.n_variables; ++v) {
      items.push_back(Item::text(hm.vnames(v), name_width, "variable name " + std::to_string(v)));
    }
    if (!items.empty()) in_.read(items);

    skip_line("the heading of the weights");
    items.clear();
    for (int v = 1; v <= hm.n_variables; ++v) {
      items.push_back(Item::real(hm.vweight(v), "the weight of variable " + std::to_string(v)));
    }
    if (!items.empty()) in_.read(items);

    skip_line("the first heading of the measures");
    skip_line("the second heading of the measures");
    for (int m = 1; m <= hm.n_measures; ++m) {
      items.clear();
      for (int v = 1; v <= hm.n_variables + 1; ++v) {
        items.push_back(Item::real(
            hm.measures(m, v), "value " + std::to_string(v) + " of measure " + std::to_string(m)));
      }
      in_.read(items);
    }

    for (;;) {
      const std::string key = next_keyword("a keyword record or EOF");
      if (keyword_is(key, "EOF")) return;
      if (keyword_is(key, "KrHM")) {
        read_kr_record();
      } else if (keyword_is(key, "Kinetics")) {
        read_kinetics_record();
      }
    }
  }

 private:
  Item label() { return Item::text(sha_variables.string, name_width, "a label"); }

  void skip_line(const std::string& what) {
    std::string line;
    int number = 0;
    if (!in_.next_line(line, number)) {
      fail("the file ends before " + what);
    }
  }

  std::string next_keyword(const std::string& what) {
    std::string key;
    const auto result = in_.try_read({Item::text(key, name_width, what)});
    if (result.status == keyword::ReadStatus::end_of_file) {
      fail("the file ends before \"EOF\" (expected " + what + ")");
    }
    if (!result.ok()) throw keyword::ReadError(result.message);
    return key;
  }

  void read_value(double& target, const std::string& what) {
    in_.read({label(), Item::real(target, what)});
  }

  void read_three(Array<double, 1>& target, const std::string& what) {
    skip_line("the heading of " + what);
    target.allocate(3);
    in_.read({Item::real(target(1), what + " (1)"), Item::real(target(2), what + " (2)"),
              Item::real(target(3), what + " (3)")});
  }

  void read_kr_record() {
    auto& hm = hm_variables;
    in_.read({label(), Item::text(hm.krmodel, name_width, "the KrHM model name")});
    read_value(hm.hm_swc, "swc");
    read_value(hm.hm_sor, "sor");
    read_value(hm.hm_sgc, "sgc");
    if (keyword_is(next_keyword("KrEndPoints"), "KrEndPoints")) {
      read_value(hm.hm_krw, "krw");
      read_value(hm.hm_kro, "kro");
      read_value(hm.hm_krg, "krg");
    }
  }

  void read_kinetics_record() {
    auto& hm = hm_variables;
    for (;;) {
      const std::string sub = next_keyword("a Kinetics sub-keyword or Dissolution");
      if (keyword_is(sub, "Adsorption")) {
        read_three(hm.hm_kwr, "kwr");
        read_three(hm.hm_kor, "kor");
      } else if (keyword_is(sub, "Interception")) {
        read_three(hm.hm_kgo, "kgo");
        read_three(hm.hm_kgw, "kgw");
      } else if (keyword_is(sub, "Dissolution")) {
        read_three(hm.hm_kwo, "kwo");
        return;
      }
    }
  }

  [[noreturn]] void fail(const std::string& what) {
    throw keyword::ReadError(in_.where(in_.lines_read()) + ": " + what);
  }

  RecordReader& in_;
};

}  // namespace

void history_matching() {
  // Rank 0 tests for the file and prints; every process learns the outcome,
  // so a missing file ends them all with the same status.
  bool present = false;
  if (comm::rank() == 0) {
    sha_variables.lstatfile = std::filesystem::is_regular_file(hm_input_file);
    present = sha_variables.lstatfile;
    if (present) {
      announce_reading();
    } else {
      print_missing_file_box();
    }
  }
  comm::broadcast(present);
  sha_variables.lstatfile = present;
  if (!present) stop_run(exit_case_error, "");
}

void hm_read() {
  auto& sha = sha_variables;
  sha.un = 315;
  sha.lstatfile = std::filesystem::is_regular_file(hm_input_file);
  if (!sha.lstatfile) {
    print_missing_file_box();
    stop_run(exit_case_error, "");
  }
  announce_reading();
  std::optional<RecordReader> in = RecordReader::open(hm_input_file, hm_input_file);
  if (!in)
    stop_run(exit_case_error, std::string(" The file ") + hm_input_file + " cannot be read.");
  hm_variables = {};
  try {
    HmReader(*in).read();
  } catch (const keyword::ReadError& fault) {
    stop_run(exit_case_error,
             std::string(" Error reading the history-matching file: ") + fault.what());
  }
}

}  // namespace fimres
