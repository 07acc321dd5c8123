// The run configuration file "Data/Results/config" + run suffix + ".json".
//
// Grid positions run over i = 2..ni-1, j = 2..nj-1, k = 2..nk-1, i fastest,
// then j, then k. Lengths are in the work unit of the case; "DJ" of a radial
// grid is in degrees. The names of the fixed-width lists keep the blanks that
// fill their fields; the three single texts have them removed.
#include "output/json/json_config.hpp"

#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "core/version.hpp"
#include "output/json/json_variables.hpp"
#include "output/print_data.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Names in their fields of `width` characters (a name is UTF-8 text: its
// characters count, not its bytes).
JsonNode fixed_names(const Array<std::string, 1>& names, int count, std::size_t width) {
  JsonNode list = JsonNode::array();
  for (int n = 1; n <= count; ++n) list.push_back(fixed_characters(names(n), width));
  return list;
}

// Interior entries 2..n-1 of a per-index array, divided by `factor`.
JsonNode interior(const Array<double, 1>& values, int n, double factor) {
  JsonNode list = JsonNode::array();
  for (int m = 2; m <= n - 1; ++m) list.push_back(values(m) / factor);
  return list;
}

}  // namespace

void json_config_file() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& out = json_variables;

  JsonNode config = JsonNode::object();
  config["FLOWMODEL"] = std::string(trim_right(sha.flowmodel));
  if (keyword_is(sha.flowmodel, "CMP")) {
    config["NCOMPONENTS"] = cmp.nnoc + 1;
    config["COMP_NAMES"] = fixed_names(cmp.cm_name, static_cast<int>(cmp.cm_name.size()), 14);
    config["N_PHASES"] = cmp.n_phases;
    config["PH_NAMES"] = fixed_names(cmp.ph_name, static_cast<int>(cmp.ph_name.size()), 14);
    config["N_EQUATIONS"] = sha.neq;
  }
  config["THERMAL_ON"] = htm_variables.active_thermal == 1;
  config["MESHTYPE"] = std::string(trim_right(sha.meshtype));
  config["WORKUNITS"] = std::string(trim_right(sha.workunits));
  config["OUTRES"] = fixed_names(out.all_out_res, out.total_out_res, 10);
  config["OUTWELL"] = fixed_names(out.all_out_well, out.total_out_well, 10);
  config["NI"] = sha.ni - 2;
  config["NJ"] = sha.nj - 2;
  config["NK"] = sha.nk - 2;
  config["DI"] = interior(sha.ldx, sha.ni, sha.lengconv);
  config["DJ"] = interior(sha.ldy, sha.nj, sha.lengconvy);
  config["DK"] = interior(sha.ldz, sha.nk, sha.lengconv);
  config["I"] = interior(sha.lcx, sha.ni, sha.lengconv);
  config["J"] = interior(sha.lcy, sha.nj, sha.lengconv);

  JsonNode depth = JsonNode::array();
  JsonNode top = JsonNode::array();
  JsonNode active = JsonNode::array();
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        depth.push_back(sha.lcz(i, j, k) / sha.lengconv);
        if (k == 2) top.push_back(sha.ltop(i, j, 2) / sha.lengconv);
        active.push_back(static_cast<double>(sha.lib(i, j, k)));
      }
    }
  }
  config["K"] = std::move(depth);
  config["DTOP"] = std::move(top);
  config["ACTBLOCKS"] = std::move(active);
  config["NWells"] = sha.nwells;
  config["VERSION"] = std::string(program_version);

  // Replaced as a whole, as the other JSON documents are: a run killed
  // while writing it leaves the previous file.
  const std::string path =
      "Data/Results/config" + std::string(trim_right(sha.simulation_output)) + ".json";
  replace_result(path, [&config](std::ostream& out) { write_json_text(out, config); });
}

}  // namespace fimres
