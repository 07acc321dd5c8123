// Input of the surfactant model: the surfactant subsection of the keyword
// case file's component section and the JSON object "com.surfactant". Both
// fill the same fields of sur_variables. The keyword form is read by
// com_read_data; no step of the run calls either form.
#pragma once

#include <vector>

namespace fimres {

class JsonDocument;
namespace keyword {
class RecordReader;
}

// ---- Keyword case file -------------------------------------------------------

// Reads subsections ("KINETICS", "SURINITIALSET", "SURTREATMENT",
// "SURWELLCONS"; other records are skipped) until the record "...".
// Faults throw keyword::ReadError naming the file and line.
void sur_read_data(keyword::RecordReader& in);
// A head record, then rows (concentration, equilibrium adsorbed
// concentration, rate constant) up to the first record that is not three
// numbers: vxs = column 1 / 1000, vxsme = column 2, vks = column 3 / 100.
void read_surk(keyword::RecordReader& in);
// One record skipped, then the reservoir and the well output names, each a
// record of a 13-column label and a comma-separated list.
void sur_read_initialset(keyword::RecordReader& in);
// Specific gravity, optimum concentration / 1000 and emulsion threshold /
// 1000, one labelled record each.
void sur_read_treatment(keyword::RecordReader& in);
// One "WELL" record and a value record per well-schedule record, in the
// schedule's order, up to the first record that does not read.
void sur_read_wellcons(keyword::RecordReader& in);

// ---- JSON case file ----------------------------------------------------------

// Reads "com.surfactant": initialset, kinetics, treatment and wellcons.
// Missing values are reported on standard output and set err to 1.
void json_sur(JsonDocument& json, int& err);
void json_sur_initialset(JsonDocument& json, int& err);
void json_sur_kinetics(JsonDocument& json, int& err);
void json_sur_treatment(JsonDocument& json, int& err);
void json_sur_wellcons(JsonDocument& json, int& err);

// ---- Shared by both forms ------------------------------------------------------

// The surfactant value of every well-schedule record from the raw values
// (work liquid volume rate at standard conditions, one per record in the
// schedule's order): vvlxs in m3/s, the injected concentration (kg/m3) for
// rate-controlled records, and vvlxs1, vvlxs2 at the start and end of each
// record's interval. Needs at least nwsop values (the caller checks).
void sur_schedule_values(const std::vector<double>& raw);

}  // namespace fimres
