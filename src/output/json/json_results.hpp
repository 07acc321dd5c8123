// The JSON result documents of a pass: the output document (one time level
// per recorded report), the emulsion document (filled by the species model)
// and the wells document (one object per well with its value series).
//
// json_output_file starts the documents and the well value store when the
// result files of a pass are created; json_add_results records one report;
// json_print writes "Data/Results/output", "emulsion" and "wells" + run
// suffix + ".json" at the end of the pass. All of it runs on rank 0.
#pragma once

namespace fimres {

// Empty output and emulsion documents and a zeroed well value store sized for
// the pass (the store must not exist yet).
void json_output_file();

// Appends one time level to the output document and writes the current
// value of every requested well quantity into the next slot of the store.
void json_add_results();

// Writes the three documents of the pass; a file that cannot be written
// stops the run.
void json_print();

}  // namespace fimres
