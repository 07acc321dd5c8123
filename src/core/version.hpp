// The program's version: one string for the log banners, the console banner
// and Data/Results/config.json, so a result folder says which program wrote it.
#pragma once

#include <string_view>

namespace fimres {

inline constexpr std::string_view program_version = "0.1";

}  // namespace fimres
