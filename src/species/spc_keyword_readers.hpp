// Readers of a species section of the keyword case file (library code: the
// keyword reader has no species section, and species are switched on by the
// JSON case file only).
#pragma once

namespace fimres {

namespace keyword {
class RecordReader;
}

// The species count, names and species-phase conditions ("EQ" 2, "NEQ" 1,
// "0.0" 0; any other word is a read error). Stops on a malformed record.
void spc_read_config(keyword::RecordReader& in);
// The species well values: after each "WELL" record one type word and value
// per species; inj_type from the first record (1 for a word beginning with
// "Q"), every value into spc_vlxs. Reads until a record does not read.
void spc_read_well(keyword::RecordReader& in);
// Readers of the section's other parts, which carry nothing to read.
void spc_read_data();
void spc_read_mod();
void spc_read_print();
void spc_read_proper();
void spc_read_trans();
void spc_read_treatment();

}  // namespace fimres
