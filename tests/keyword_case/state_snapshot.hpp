// One record of every field the case readers fill, for the twin checks that
// read one case in both formats: each field is kept as text under its name,
// reals with 17 significant digits, arrays with their extents and every
// element. The clock fields (time_begin, vfecha, yr .. sec) are left out.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::test_support {

// Turns the state that a case read leaves in the module variables into a sorted map from names
// such as "sha.nx" to text, so that two reads can be compared field by field as strings.
// snapshot_of_case_state passes the fields one at a time to add, and the overload for the field's
// type writes the text; reals, alone or in arrays, go through the same formatter. The text is a
// copy, so a snapshot taken after one read stays as it was when the next read changes the
// variables. Adding a name a second time replaces its first value.
class Snapshot {
 public:
  void add(const std::string& name, double v) { fields_[name] = real(v); }
  // The type is not part of the text: an int 2 and a double 2.0 both give "2".
  void add(const std::string& name, int v) { fields_[name] = std::to_string(v); }
  void add(const std::string& name, long long v) { fields_[name] = std::to_string(v); }
  // Pass text as std::string: a bare string literal would convert to bool ahead of std::string and
  // be stored as "T".
  void add(const std::string& name, bool v) { fields_[name] = v ? "T" : "F"; }
  // The brackets make padding and emptiness visible: "C1" padded to four characters gives "[C1
  // ]", and an empty string gives "[]".
  void add(const std::string& name, const std::string& v) { fields_[name] = "[" + v + "]"; }
  // For measure only whether it is set is recorded, not what it is set to. A kind of "A" with
  // value 0.5 and a measure gives "[A] 0.5 bound".
  void add(const std::string& name, const Tolvariable& v) {
    fields_[name] = "[" + v.kind + "] " + real(v.value) + (v.measure ? " bound" : " unbound");
  }
  // T and Rank are deduced from the array. An element type needs a matching element overload
  // below, as double, int and std::string have.
  template <typename T, int Rank>
  void add(const std::string& name, const Array<T, Rank>& a) {
    // An unallocated array gets a word of its own, so it differs from an allocated one with no
    // elements, whose text still shows bounds such as "(1:0)". The return comes before any bound
    // or element is asked for.
    if (!a.allocated()) {
      fields_[name] = "absent";
      return;
    }
    std::string text = "(";
    // Dimensions count from 1, and both bounds are written, so arrays with equal values but
    // another shape or lower bound differ. Bounds 1:2 and 0:1 give "(1:2,0:1)": a comma after the
    // first dimension, the closing parenthesis after the last.
    for (int d = 1; d <= Rank; ++d) {
      text += std::to_string(a.lbound(d)) + ":" + std::to_string(a.ubound(d));
      text += d < Rank ? "," : ")";
    }
    // Elements follow in the array's own iteration order, each after one blank. With bounds 1:3,
    // the integers 4, 5, 6 give "(1:3) 4 5 6".
    for (const T& v : a) text += " " + element(v);
    fields_[name] = text;
  }

  // The reference points into this object, so keep the Snapshot in a variable while using it; one
  // bound to the result of a temporary would dangle.
  const std::map<std::string, std::string>& fields() const { return fields_; }

 private:
  static std::string real(double v) {
    // The longest finite result takes 24 characters (sign, 17 digits, point and an exponent like
    // e-308), so 40 leaves room for the terminating null.
    char text[40];
    // Seventeen significant digits tell any two different finite doubles apart, so equal text
    // means equal value, without a tolerance: 0.1 becomes "0.10000000000000001". Negative zero
    // gives "-0" and so differs from zero.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }
  static std::string element(double v) { return real(v); }
  static std::string element(int v) { return std::to_string(v); }
  // Brackets keep names with blanks apart: the elements "A B" and "C" give " [A B] [C]", which
  // could not be told from three names without them.
  static std::string element(const std::string& v) { return "[" + v + "]"; }

  // Ordered by name, so the order of the add calls does not affect a comparison or a listing of
  // differences.
  std::map<std::string, std::string> fields_;
};

// Every field the case readers fill.
inline Snapshot snapshot_of_case_state() {
  // Call this after the case has been read and before another read changes the same variables. A
  // field that is not listed below is not compared, so one that a reader starts to fill needs a
  // line here.
  Snapshot s;
  // The local name is also the key prefix, because the macro turns it into text; renaming it
  // renames its keys.
  const auto& sha = sha_variables;
// FIMRES_SNAP(sha, nx) expands to s.add("sha.nx", sha.nx): the adjacent literals join into one
// key, and the field's type picks the overload.
#define FIMRES_SNAP(module, field) s.add(#module "." #field, module.field)
  // Run switches and result lists.
  FIMRES_SNAP(sha, flowmodel);
  FIMRES_SNAP(sha, simulation);
  FIMRES_SNAP(sha, workunits);
  FIMRES_SNAP(sha, consoleprint);
  FIMRES_SNAP(sha, restart);
  FIMRES_SNAP(sha, matprint);
  FIMRES_SNAP(sha, model_form);
  FIMRES_SNAP(sha, meshtype);
  FIMRES_SNAP(sha, radialmodel);
  FIMRES_SNAP(sha, initcond);
  FIMRES_SNAP(sha, noutr);
  FIMRES_SNAP(sha, voutres);
  FIMRES_SNAP(sha, noutw);
  FIMRES_SNAP(sha, voutwell);
  // Numerical controls and tolerance records.
  FIMRES_SNAP(sha, itmax);
  FIMRES_SNAP(sha, itmin);
  FIMRES_SNAP(sha, ncuts);
  FIMRES_SNAP(sha, dtmax);
  FIMRES_SNAP(sha, dtmin);
  FIMRES_SNAP(sha, dtstart);
  FIMRES_SNAP(sha, fdt);
  FIMRES_SNAP(sha, maxpre);
  FIMRES_SNAP(sha, maxsat);
  FIMRES_SNAP(sha, poerror);
  FIMRES_SNAP(sha, pwferror);
  FIMRES_SNAP(sha, cmerror);
  FIMRES_SNAP(sha, htmerror);
  FIMRES_SNAP(sha, saterror);
  // Unit factors.
  FIMRES_SNAP(sha, lengconv);
  FIMRES_SNAP(sha, lengconvy);
  FIMRES_SNAP(sha, kabsconv);
  FIMRES_SNAP(sha, viscconv);
  FIMRES_SNAP(sha, presconv);
  FIMRES_SNAP(sha, timeconv);
  FIMRES_SNAP(sha, qlscconv);
  FIMRES_SNAP(sha, qgscconv);
  FIMRES_SNAP(sha, densconv);
  FIMRES_SNAP(sha, fvfgconv);
  FIMRES_SNAP(sha, ogrconv);
  FIMRES_SNAP(sha, gorconv);
  // Grid.
  FIMRES_SNAP(sha, nx);
  FIMRES_SNAP(sha, ny);
  FIMRES_SNAP(sha, nz);
  FIMRES_SNAP(sha, ni);
  FIMRES_SNAP(sha, nj);
  FIMRES_SNAP(sha, nk);
  FIMRES_SNAP(sha, nf);
  FIMRES_SNAP(sha, nb);
  FIMRES_SNAP(sha, nfunit);
  // Written out because the macro has no place for a cast. The cast selects the long long
  // overload; an integer type such as long, which matches no overload exactly, would make the call
  // ambiguous. The key is typed by hand in the macro's form.
  s.add("sha.meshint", static_cast<long long>(sha.meshint));
  FIMRES_SNAP(sha, ri);
  FIMRES_SNAP(sha, re);
  FIMRES_SNAP(sha, lib);
  FIMRES_SNAP(sha, lunit);
  FIMRES_SNAP(sha, lkx);
  FIMRES_SNAP(sha, lky);
  FIMRES_SNAP(sha, lkz);
  FIMRES_SNAP(sha, lfi);
  FIMRES_SNAP(sha, ldx);
  FIMRES_SNAP(sha, ldy);
  FIMRES_SNAP(sha, ldz);
  FIMRES_SNAP(sha, llx);
  FIMRES_SNAP(sha, lly);
  FIMRES_SNAP(sha, lcx);
  FIMRES_SNAP(sha, lcy);
  FIMRES_SNAP(sha, lcz);
  FIMRES_SNAP(sha, ltop);
  FIMRES_SNAP(sha, lbot);
  FIMRES_SNAP(sha, lzr);
  FIMRES_SNAP(sha, top);
  FIMRES_SNAP(sha, bottom);
  FIMRES_SNAP(sha, funit_krange);
  // Rock constants.
  FIMRES_SNAP(sha, cp);
  FIMRES_SNAP(sha, prp);
  FIMRES_SNAP(sha, denm);
  FIMRES_SNAP(sha, mw_rock);
  FIMRES_SNAP(sha, rock_mol_den);
  // Black-oil fluid, injected fluid and rock-fluid tables.
  FIMRES_SNAP(sha, pvtmodel);
  FIMRES_SNAP(sha, npvt);
  FIMRES_SNAP(sha, vpr);
  FIMRES_SNAP(sha, vrs);
  FIMRES_SNAP(sha, vbo);
  FIMRES_SNAP(sha, vbg);
  FIMRES_SNAP(sha, vuo);
  FIMRES_SNAP(sha, vug);
  FIMRES_SNAP(sha, vrv);
  FIMRES_SNAP(sha, vbw);
  FIMRES_SNAP(sha, vuw);
  FIMRES_SNAP(sha, rpw);
  FIMRES_SNAP(sha, bwo);
  FIMRES_SNAP(sha, vwo);
  FIMRES_SNAP(sha, cbw);
  FIMRES_SNAP(sha, cvw);
  FIMRES_SNAP(sha, dosc);
  FIMRES_SNAP(sha, dgsc);
  FIMRES_SNAP(sha, dwsc);
  FIMRES_SNAP(sha, mw_oil);
  FIMRES_SNAP(sha, mw_gas);
  FIMRES_SNAP(sha, mw_wat);
  FIMRES_SNAP(sha, maxpress);
  FIMRES_SNAP(sha, pvtmodelw);
  FIMRES_SNAP(sha, npvtw);
  FIMRES_SNAP(sha, vprw);
  FIMRES_SNAP(sha, vrsw);
  FIMRES_SNAP(sha, vrvw);
  FIMRES_SNAP(sha, vbow);
  FIMRES_SNAP(sha, vbgw);
  FIMRES_SNAP(sha, vuow);
  FIMRES_SNAP(sha, vugw);
  FIMRES_SNAP(sha, doscw);
  FIMRES_SNAP(sha, dgscw);
  FIMRES_SNAP(sha, model);
  FIMRES_SNAP(sha, nkrgo1);
  FIMRES_SNAP(sha, vsg1);
  FIMRES_SNAP(sha, vkrg1);
  FIMRES_SNAP(sha, vkrog1);
  FIMRES_SNAP(sha, vpcgo1);
  FIMRES_SNAP(sha, nkrwo1);
  FIMRES_SNAP(sha, vsw1);
  FIMRES_SNAP(sha, vkrw1);
  FIMRES_SNAP(sha, vkrow1);
  FIMRES_SNAP(sha, vpcow1);
  // Initial conditions.
  FIMRES_SNAP(sha, refp);
  FIMRES_SNAP(sha, refd);
  FIMRES_SNAP(sha, dgoc);
  FIMRES_SNAP(sha, dwoc);
  FIMRES_SNAP(sha, gzso);
  FIMRES_SNAP(sha, wzso);
  FIMRES_SNAP(sha, reft);
  FIMRES_SNAP(sha, tgrd);
  FIMRES_SNAP(sha, lpo);
  FIMRES_SNAP(sha, lsg);
  FIMRES_SNAP(sha, lsw);
  // Well schedule.
  FIMRES_SNAP(sha, nimp);
  FIMRES_SNAP(sha, timp);
  FIMRES_SNAP(sha, ntime);
  FIMRES_SNAP(sha, vtime);
  FIMRES_SNAP(sha, nwsop);
  FIMRES_SNAP(sha, nwells);
  FIMRES_SNAP(sha, andt);
  FIMRES_SNAP(sha, bndt);
  FIMRES_SNAP(sha, anpt);
  FIMRES_SNAP(sha, bnpt);
  FIMRES_SNAP(sha, vwell);
  FIMRES_SNAP(sha, vtypew);
  FIMRES_SNAP(sha, vinjf);
  FIMRES_SNAP(sha, vrwell);
  FIMRES_SNAP(sha, vskin);
  FIMRES_SNAP(sha, vwsop);
  FIMRES_SNAP(sha, vsche);
  FIMRES_SNAP(sha, vvsop);
  FIMRES_SNAP(sha, vvsop1);
  FIMRES_SNAP(sha, vvsop2);
  FIMRES_SNAP(sha, vnbpw);
  FIMRES_SNAP(sha, vqlty);
  FIMRES_SNAP(sha, vinjt);
  FIMRES_SNAP(sha, vvifc);
  FIMRES_SNAP(sha, viw);
  FIMRES_SNAP(sha, vjw);
  FIMRES_SNAP(sha, vkw);
  FIMRES_SNAP(sha, vvifc1);
  FIMRES_SNAP(sha, vvifc2);

  const auto& cmp = cmp_variables;
  FIMRES_SNAP(cmp, numfluidphases);
  FIMRES_SNAP(cmp, numnofluidphases);
  FIMRES_SNAP(cmp, n_phases);
  FIMRES_SNAP(cmp, ph_name);
  FIMRES_SNAP(cmp, maxmol);
  FIMRES_SNAP(cmp, errorthreshold);
  FIMRES_SNAP(cmp, countertosaveflashdata);
  FIMRES_SNAP(cmp, saveflashdata);
  FIMRES_SNAP(cmp, mwconv);
  FIMRES_SNAP(cmp, numkrsystems);
  FIMRES_SNAP(cmp, kr_type);
  FIMRES_SNAP(cmp, mww);
  FIMRES_SNAP(cmp, nnoc);
  FIMRES_SNAP(cmp, lzi);
  FIMRES_SNAP(cmp, ltemperature);
  FIMRES_SNAP(cmp, cm_name);
  FIMRES_SNAP(cmp, eosmodel);
  FIMRES_SNAP(cmp, eosversion);
  FIMRES_SNAP(cmp, includewater);
  FIMRES_SNAP(cmp, freewater);
  FIMRES_SNAP(cmp, wc);
  FIMRES_SNAP(cmp, pc);
  FIMRES_SNAP(cmp, tc);
  FIMRES_SNAP(cmp, vc);
  FIMRES_SNAP(cmp, vc_visc);
  FIMRES_SNAP(cmp, teb);
  FIMRES_SNAP(cmp, cp1);
  FIMRES_SNAP(cmp, cp2);
  FIMRES_SNAP(cmp, cp3);
  FIMRES_SNAP(cmp, cp4);
  FIMRES_SNAP(cmp, cp5);
  FIMRES_SNAP(cmp, kin);
  FIMRES_SNAP(cmp, hc_viscositymodel);
  FIMRES_SNAP(cmp, water_viscositymodel);
  FIMRES_SNAP(cmp, visc_lbc_coefficients);
  FIMRES_SNAP(cmp, rf_points_og);
  FIMRES_SNAP(cmp, rf_points_ow);
  FIMRES_SNAP(cmp, rf_satg_go);
  FIMRES_SNAP(cmp, rf_krg_og);
  FIMRES_SNAP(cmp, rf_kro_og);
  FIMRES_SNAP(cmp, rf_pc_og);
  FIMRES_SNAP(cmp, rf_satw_ow);
  FIMRES_SNAP(cmp, rf_krw_ow);
  FIMRES_SNAP(cmp, rf_kro_ow);
  FIMRES_SNAP(cmp, rf_pc_ow);
  FIMRES_SNAP(cmp, corey_sgr_go);
  FIMRES_SNAP(cmp, corey_sgir_go);
  FIMRES_SNAP(cmp, corey_slr_go);
  FIMRES_SNAP(cmp, corey_slir_go);
  FIMRES_SNAP(cmp, corey_sor_go);
  FIMRES_SNAP(cmp, corey_soir_go);
  FIMRES_SNAP(cmp, corey_krgmax_go);
  FIMRES_SNAP(cmp, corey_kromax_go);
  FIMRES_SNAP(cmp, corey_pcgomax_go);
  FIMRES_SNAP(cmp, corey_swr_wo);
  FIMRES_SNAP(cmp, corey_swir_wo);
  FIMRES_SNAP(cmp, corey_sor_wo);
  FIMRES_SNAP(cmp, corey_soir_wo);
  FIMRES_SNAP(cmp, corey_krwmax_wo);
  FIMRES_SNAP(cmp, corey_kromax_wo);
  FIMRES_SNAP(cmp, corey_pcowmax_wo);

  // The prefix comes from this reference, so the keys read "flash.tolstability" and not the longer
  // name of the state object.
  const auto& flash = flash_variables::state;
  FIMRES_SNAP(flash, numberofkvalues);
  FIMRES_SNAP(flash, tolstability);
  FIMRES_SNAP(flash, tolequilibria);

  const auto& htm = htm_variables;
  FIMRES_SNAP(htm, active_thermal);
  FIMRES_SNAP(htm, maxtem);
  FIMRES_SNAP(htm, maxenth);

  const auto& linear = fdjr_type::state;
  FIMRES_SNAP(linear, absolute_tolerance);
  FIMRES_SNAP(linear, zero_tolerance);

  const auto& out = json_variables;
  FIMRES_SNAP(out, total_out_res);
  FIMRES_SNAP(out, all_out_res);
  FIMRES_SNAP(out, total_out_well);
  FIMRES_SNAP(out, all_out_well);

  const auto& ecl = eclipse_translator_variables;
  FIMRES_SNAP(ecl, depth_first_layer);

  const auto& vtk = vtk_writer_state;
  // This state shares the names meshtype, nx, ny and nz with sha. The prefix keeps both values:
  // "vtk.nx" stands beside "sha.nx" instead of replacing it.
  FIMRES_SNAP(vtk, print_location);
  FIMRES_SNAP(vtk, vtk_file);
  FIMRES_SNAP(vtk, meshtype);
  FIMRES_SNAP(vtk, nx);
  FIMRES_SNAP(vtk, ny);
  FIMRES_SNAP(vtk, nz);
  FIMRES_SNAP(vtk, nccor);
  FIMRES_SNAP(vtk, dtop);
#undef FIMRES_SNAP
  return s;
}

}  // namespace fimres::test_support
