// Which model writes what at the output points of a run. The writers of
// src/output/ make the files (names, frames, line forms, safe rewrites); the
// procedures here choose, by the flow model and the model switches, which
// models fill them, as the dispatchers of dispatchers.hpp do for the steps of
// a Newton iteration. Rank 0 only.
#pragma once

#include "output/output_files.hpp"    // ModelResultFiles
#include "output/vtk/vtk_writer.hpp"  // WellValueWriter

namespace fimres {

// The result files of the run's flow model and models, for output_files:
// the Solver log's column heads, the Well files' heads and the summary file,
// the per-keyword files (black oil or compositional; none for another flow
// model), the species files (compositional route) and the add-ons' files,
// and print_reservoir as the initial report.
ModelResultFiles model_result_files();

// One warning line for each result name of the case (OUTRES, OUTWELL) that
// names a result, but not one the run's route writes: a name of the other
// route (a black-oil case runs on the compositional equations when it starts
// from its initial conditions, on the black-oil equations when it resumes a
// black-oil restart file), or a thermal result without the thermal model.
// Such a name gets no file, column or series. Printed once, before the
// result files are made.
void warn_results_not_written();

// VTK files of one print when `time` (s) has reached the next report time
// timp(cimp): the reservoir file with the active models' fields, then the
// well files with their well values. The files carry the index of their
// report time (from 0), so a resumed run's files replace only those of the
// same time; a resumed run whose first state lies between report times
// writes no files for it.
void print_vtk(double time);

// Hands the well writer to the well hooks of the active models.
void print_vtk_wells(WellValueWriter writer);

// Report tables at a report time (time >= timp(cimp)), then cimp + 1. `unit`
// is the number of the first per-keyword file of the report (the time loop
// passes 3001 before every call); it grows by one per per-keyword file
// written.
void print_results(int unit);

// Initial-state output of the pass: the requested reservoir results to the
// Output file (rewritten from its start) and the per-keyword files (numbered
// from `unit`, which grows by one per file), the VTK files, and the first
// JSON time level; cimp goes from 1 to 2.
void print_reservoir(int& unit);

// Replaces Data/Results/Restart.rst: the time, the layout tag, the model
// blocks of the active models, the well record (compositional route), a
// closing blank line.
void print_restart();

}  // namespace fimres
