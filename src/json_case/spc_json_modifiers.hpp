// Readers of the flow modifiers of the species ("species.modifiers" of the
// JSON case file) into the per-species lists of flow_modificators.
//
// "species.modifiers.<i>" is species i's list of entries, each an object
// with its keyword in "property" and the members of its kind. The lists are
// built with their values in internal units; every fault prints one line and
// sets the error flag, and reading goes on.
#pragma once

#include <string>

#include "json_case/json_document.hpp"
#include "species/flow_modificators.hpp"

namespace fimres {

// The whole member: creates flow_modificators::state.spcallmodifiers.
void spc_json_modifiers(JsonDocument& json, int& err);

// The readers of one entry at `path` ("species.modifiers.<i>(<j>)") of
// species ispc.
void spc_json_pol_krw_mod(JsonDocument& json, const std::string& path, int ispc,
                          flow_modificators::Pol_krw_mod& object, int& err);
void spc_json_rel_perm(JsonDocument& json, const std::string& path, int ispc,
                       flow_modificators::Spckr& object, int& err);
void spc_json_upgrading(JsonDocument& json, const std::string& path, int ispc,
                        flow_modificators::Spcup& object, int& err);
// One reaction at `path` ("<entry>.reactions.<r>") into `reaction`.
void get_reaction(JsonDocument& json, const std::string& path, flow_modificators::Reaction& reaction,
                  int& err);
void spc_json_visco_carreau(JsonDocument& json, const std::string& path, int ispc,
                            flow_modificators::Carreau& object, int& err);
// The Herschel-Bulkley kinds carry no data: their entries keep empty lists.
void spc_json_visco_herschel(JsonDocument& json, const std::string& path, int ispc,
                             flow_modificators::Herschel_bulkley& object, int& err);
void spc_json_visco_herschel_pal(JsonDocument& json, const std::string& path, int ispc,
                                 flow_modificators::Herschel_bulkley_pal_rhodes& object, int& err);

}  // namespace fimres
