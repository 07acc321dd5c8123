// Readers of the flow modifiers of the species ("species.modifiers" of the
// JSON case file) into the per-species lists of flow_modificators.
//
// "species.modifiers.<i>" is species i's list of entries, each an object
// with its keyword in "property" and the members of its kind. The lists are
// built with their values in internal units; every fault prints one line and
// sets the error flag, and reading goes on.
#pragma once

#include <string>

#include "common/array.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"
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

// Lookups shared by the modifier readers of this file and of the polymer
// rheology (spc_json_visco.cpp).
namespace modifier_input {

// The molecular weight of species ispc, 0 when it has no properties.
double molecular_weight(int ispc);

// A required real or list: a missing one prints `missing` followed by
// " object not Found", a failed lookup the document's error; a found one
// outside `r` is reported with its path. Returns whether it is usable.
bool read_required(JsonDocument& json, const std::string& path, const std::string& missing,
                   double& value, const ValueRange& r, int& err);
bool read_required(JsonDocument& json, const std::string& path, const std::string& missing,
                   Array<double, 1>& values, const ValueRange& r, int& err);

// An optional real or list; a failed lookup is reported. Returns whether it
// was found.
bool read_optional(JsonDocument& json, const std::string& path, double& value,
                   const ValueRange& r, int& err);
bool read_optional(JsonDocument& json, const std::string& path, Array<double, 1>& values,
                   const ValueRange& r, int& err);

}  // namespace modifier_input

}  // namespace fimres
