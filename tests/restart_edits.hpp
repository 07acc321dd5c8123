// Edits of a restart file's lines, for the tests that damage a written file
// and check that the reader refuses it at its line.
#pragma once

#include <cstddef>
#include <string>

namespace fimres::restart_edits {

// Value v (from 1) of a record line replaced by `text`, right-aligned in the
// 24 columns after the value's blank.
inline void put_value(std::string& line, int v, const std::string& text) {
  line.replace(static_cast<std::size_t>(v - 1) * 25 + 1, 24,
               std::string(24 - text.size(), ' ') + text);
}

// Item `name` of the layout line or a step-record line given `value`.
inline void put_item(std::string& line, const std::string& name, const std::string& value) {
  const auto at = line.find(" " + name + "=") + name.size() + 2;
  line.replace(at, line.find(' ', at) - at, value);
}

}  // namespace fimres::restart_edits
