// Readers of a species section of the keyword case file. No section of the
// keyword reader calls them: the species model is switched on by the JSON
// case file only. They read list-directed records from where the reader
// stands.
#include "species/spc_keyword_readers.hpp"

#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "keyword_case/record_reader.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

using keyword::Item;

// reads: a count record, the species names and the species-phase condition rows
// writes: numerical_control.n_spc, spc.x_spc_name, spc.spc_condition (species, 4 phases)
void spc_read_config(keyword::RecordReader& in) {
  auto& spc = spc_variables;
  ff::print_list({"                    - Specie Simulator Config"});
  ff::print_list({""});
  std::string label;
  int n = 0;
  in.read({Item::text(label, 10, "the label of the species count"),
           Item::integer(n, "the number of species")});
  if (n < 0) {
    throw keyword::ReadError(in.where(in.lines_read()) + ": the number of species is " +
                             std::to_string(n) + "; it must not be negative");
  }
  in.read({Item::text(label, 10, "the label of the species names")});
  spc.x_spc_name.allocate(n);
  for (int i = 1; i <= n; ++i) {
    in.read({Item::text(spc.x_spc_name(i), 14, "the name of species " + std::to_string(i))});
  }
  in.read({Item::text(label, 10, "the label of the condition table")});
  std::vector<std::string> heads(5);
  in.read({Item::text(heads[0], 10, "a heading"), Item::text(heads[1], 10, "a heading"),
           Item::text(heads[2], 10, "a heading"), Item::text(heads[3], 10, "a heading"),
           Item::text(heads[4], 10, "a heading")});
  spc.spc_condition.allocate(n, 4);
  for (int i = 1; i <= n; ++i) {
    std::vector<std::string> words(4);
    std::vector<Item> items;
    for (int j = 1; j <= 4; ++j) {
      items.push_back(Item::text(words[std::size_t(j - 1)], 3,
                                 "the condition of species " + std::to_string(i) + " in phase " +
                                     std::to_string(j)));
    }
    items.push_back(Item::text(label, 10, "the label of the condition row"));
    const keyword::ReadResult read = in.read(items);
    for (int j = 1; j <= 4; ++j) {
      const std::string& word = words[std::size_t(j - 1)];
      if (keyword_is(word, "EQ")) {
        spc.spc_condition(i, j) = 2;
      } else if (keyword_is(word, "NEQ")) {
        spc.spc_condition(i, j) = 1;
      } else if (keyword_is(word, "0.0")) {
        spc.spc_condition(i, j) = 0;
      } else {
        throw keyword::ReadError(in.where(read.last_line) + ": the condition \"" +
                                 std::string(trim_right(word)) + "\" of species " +
                                 std::to_string(i) + " in phase " + std::to_string(j) +
                                 " is not \"EQ\", \"NEQ\" or \"0.0\"");
      }
    }
  }
  numerical_control.n_spc = n;
}

// reads: "WELL" records, each followed by one type word and value per species,
//        until a record does not read
// writes: spc.inj_type, spc.spc_vlxs (every value, in the order read)
void spc_read_well(keyword::RecordReader& in) {
  auto& spc = spc_variables;
  const int n = numerical_control.n_spc;
  ff::print_list({"                    - Specie Well Constrains"});
  ff::print_list({""});
  spc.inj_type.allocate(n);
  std::vector<double> values;
  for (;;) {
    std::string word;
    int number = 0;
    if (!in.try_read({Item::text(word, 4, "a record word"), Item::integer(number, "a number")})
             .ok()) {
      break;
    }
    if (!keyword_is(word, "WELL")) continue;
    for (int k = 1; k <= n; ++k) {
      std::string type;
      double value = 0.0;
      in.read({Item::text(type, 4, "the injection type of species " + std::to_string(k)),
               Item::real(value, "the injection value of species " + std::to_string(k))});
      values.push_back(value);
      // The first record of the run gives the kinds.
      if (values.size() <= static_cast<std::size_t>(n)) spc.inj_type(k) = type.starts_with('Q');
    }
  }
  spc.spc_vlxs.allocate(static_cast<int>(values.size()));
  for (std::size_t m = 0; m < values.size(); ++m) spc.spc_vlxs(static_cast<int>(m) + 1) = values[m];
}

void spc_read_data() {}
void spc_read_mod() {}
void spc_read_print() {}
void spc_read_proper() {}
void spc_read_trans() {}
void spc_read_treatment() {}

}  // namespace fimres
