// The JSON result documents of a pass: the output document (one time level
// per recorded report), the emulsion document (filled by the species model)
// and the wells document (one object per well with its value series).
//
// json_output_file starts the documents and the well value store when the
// result files of a pass are created; json_add_results records one report;
// json_print writes "Data/Results/output", "emulsion" and "wells" + run
// suffix + ".json" at the end of the pass, or when a stop ends the run
// early, with the reports recorded so far. All of it runs on rank 0.
#pragma once

namespace fimres {

// Empty output and emulsion documents and a zeroed well value store sized for
// the pass (the store must not exist yet).
void json_output_file();

// Appends one time level to the output document and writes the current
// value of every requested well quantity into the next slot of the store.
void json_add_results();

// Writes the three documents of the pass, each replacing its file in one
// step (temporary file in the same folder, then rename); a file that cannot
// be written stops the run. Once per pass: the pass is closed first.
void json_print();

// The documents of a pass that a stop ends: json_print when a pass is open,
// nothing otherwise (so a stop inside json_print itself does not come back
// here). json_output_file registers it as the stop path's writer.
void json_print_on_stop();

}  // namespace fimres
