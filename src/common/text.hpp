// Fixed-width text switches and keywords.
//
// Case switches ("YES"/"NOT", "BOM"/"CMP", mesh kinds, ...) are blank-padded
// fixed-width texts; they are compared with short keywords ignoring trailing
// blanks, and cut or padded where a field keeps a fixed width.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace fimres {

// Removes trailing blanks.
inline std::string_view trim_right(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

// Removes leading and trailing blanks.
inline std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return trim_right(s.substr(begin));
}

// True when `value` equals `keyword` once trailing blanks of both are ignored.
inline bool keyword_is(std::string_view value, std::string_view keyword) {
  return trim_right(value) == trim_right(keyword);
}

// The text in a field of `width` characters: cut to its first `width`
// characters when longer, padded with blanks when shorter.
inline std::string fixed_text(std::string_view value, std::size_t width) {
  std::string out(value.substr(0, std::min(value.size(), width)));
  out.resize(width, ' ');
  return out;
}

// True when the text holds nothing but blanks (or nothing).
inline bool is_blank(std::string_view s) { return trim_right(s).empty(); }

// The parts one after the other, as "Q" + name + "_" + phase would give.
// Built by appending: on "literal" + std::string GCC 12 at -O3 warns,
// falsely, that the copy may overlap (-Wrestrict, GCC bug 105651).
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace fimres
