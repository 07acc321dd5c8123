// The one entry through which a run reads its case, in either format.
#pragma once

namespace fimres {

// Reads Data/Input/Solver.json when it exists, otherwise Data/Input/Solver.dat,
// then runs the input check. With neither file present the run stops with the
// missing-file box. Paths are relative to the working directory. Rank 0 only.
void read_data();

// Reads the sections of the open keyword file Data/Input/Solver.dat.
void read_keyword_sections();

}  // namespace fimres
