// State of the foam model: the foam texture (bubble density of the gas) of
// every cell at two time levels, what the texture balance and the gas
// mobility effect compute from it, the model parameters read from the case
// and the foam's own sequential Newton system.
//
// Per-cell arrays are indexed by the padded cell number (1..nf), per-well
// arrays by well number (1..nwells), per-face arrays by face (1..6). All are
// sized and zeroed once by foam_dim_variables.
#pragma once

#include <memory>
#include <string>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

struct foam_variables_t {
  // ---- Texture and what the balance computes from it -------------------------
  Array<double, 1> ftextk;      // (cell) foam texture at the current iterate (never negative)
  Array<double, 1> ftextn;      // (cell) foam texture at the old time level
  double ftext = 0.0;           // texture of the block under evaluation
  Array<double, 1> ftext_face;  // (face) upstream texture at each face of that block
  Array<double, 1> velfk;       // (cell) foam velocity (gas velocity / flowing fraction), iterate
  Array<double, 1> velfn;       // (cell) foam velocity at the old level
  Array<double, 1> x_trapk;     // (cell) trapped fraction of the foam, iterate
  Array<double, 1> x_flowk;     // (cell) flowing fraction of the foam, iterate
  Array<double, 1> xfoamer;     // (cell) foamer concentration in the water
  double df_gen = 0.0;          // generation rate of the block under evaluation
  double df_coa = 0.0;          // coalescence rate of the block under evaluation
  Array<double, 1> df_genk;     // (cell) generation rate at the iterate
  Array<double, 1> df_coak;     // (cell) coalescence rate at the iterate
  Array<double, 1> qfgk;        // (cell) foam rate of a producer's perforated cell, iterate
  Array<double, 1> qfg;         // (well) foam rate of each well
  Array<double, 1> qfgac;       // (well) cumulative foam of each well
  double sqfg = 0.0;            // summed foam rate of the well totalled last
  double ebmfoam = 0.0;         // foam balance error

  // ---- Layout ---------------------------------------------------------------
  int neqfoam = 0;    // foam unknowns per block in the coupled system: always 0
  int neqfoam_2 = 0;  // foam unknowns per block of the foam system: 1 once sized

  // ---- Method, model and parameters (read from the case) --------------------
  std::string foammethod;  // 10 characters: "EXPLICIT" from sizing on
  std::string foammodel;   // 10 characters: "KAM", "KAMROSSEN" or "KOV"
  double kg_k = 0.0;        // generation constant
  double kc_k = 0.0;        // coalescence constant
  double alfa_k = 0.0;
  double xt_max = 0.0;      // largest texture
  double beta_k = 0.0;
  double pccr_max = 0.0;    // largest critical capillary pressure
  double ref_foamer = 0.0;  // reference foamer concentration
  double foam_corey = 0.0;
  double surten = 0.0;      // surface tension
  double swc_k = 0.0;       // ("KAM" only)
  double gradpo = 0.0;      // ("KAM" only)
  double a_k = 0.0;
  double b_k = 0.0;
  double c_k = 0.0;

  // ---- Convergence test and the system --------------------------------------
  Tolvariable foamtol;  // kind, value and measure of the foam system's test
  // The foam system (registered in fdjr_type::state after the species'
  // sequential systems; the registry holds a non-owning pointer to it;
  // shared so the module stays copyable).
  std::shared_ptr<fdjr_type::Jacobian> foamjacobian;

  // ---- Chosen results ---------------------------------------------------------
  Array<std::string, 1> foamoutres;   // reservoir result names, 10 characters each
  int foamnoutr = 0;
  Array<std::string, 1> foamoutwell;  // well result names, 10 characters each
  int foamnoutw = 0;
};

extern foam_variables_t foam_variables;

}  // namespace fimres
