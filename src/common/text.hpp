// Fixed-width text switches and keywords.
//
// Case switches ("YES"/"NOT", "BOM"/"CMP", mesh kinds, ...) are blank-padded
// fixed-width texts; they are compared with short keywords ignoring trailing
// blanks, and cut or padded where a field keeps a fixed width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fimres {

namespace text_detail {

// Eight blanks as one word: the model switches are fields of 20 characters,
// mostly blanks, tested in every block evaluation, so their blanks are
// passed over eight at a time.
inline constexpr std::uint64_t eight_blanks = 0x2020202020202020ULL;

inline bool eight_blanks_at(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word == eight_blanks;
}

// True when s holds only blanks from position `from` on.
inline bool blanks_from(std::string_view s, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    if (!eight_blanks_at(s.data() + i)) return false;
  }
  for (; i < s.size(); ++i) {
    if (s[i] != ' ') return false;
  }
  return true;
}

}  // namespace text_detail

// Removes trailing blanks.
inline std::string_view trim_right(std::string_view s) {
  std::size_t end = s.size();
  while (end >= 8 && text_detail::eight_blanks_at(s.data() + end - 8)) end -= 8;
  while (end > 0 && s[end - 1] == ' ') --end;
  return end == 0 ? std::string_view{} : s.substr(0, end);
}

// Removes leading and trailing blanks.
inline std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return trim_right(s.substr(begin));
}

// True when `value` equals `keyword` once trailing blanks of both are ignored:
// `value` starts with the keyword's text and holds only blanks after it.
// Written out rather than as two trims, since the model switches are tested
// this way in every block evaluation: a different word fails at its first
// characters, without a search from the end of a wide blank-padded field.
inline bool keyword_is(std::string_view value, std::string_view keyword) {
  std::size_t n = keyword.size();
  while (n > 0 && keyword[n - 1] == ' ') --n;
  if (value.size() < n || value.compare(0, n, keyword.substr(0, n)) != 0) return false;
  return text_detail::blanks_from(value, n);
}

// The text in a field of `width` characters: cut to its first `width`
// characters when longer, padded with blanks when shorter.
inline std::string fixed_text(std::string_view value, std::size_t width) {
  std::string out(value.substr(0, std::min(value.size(), width)));
  out.resize(width, ' ');
  return out;
}

// Names a case gives as it likes (phase and result names) are UTF-8 text: a
// character is a lead byte and the continuation bytes (10xxxxxx) after it.
inline bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number of characters of `text`.
inline std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += is_utf8_continuation(c) ? 0 : 1;
  return count;
}

// The first `count` characters of `text` (the whole text when shorter); a
// character is never split, so a cut name stays valid UTF-8.
inline std::string_view cut_characters(std::string_view text, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (is_utf8_continuation(text[k])) continue;
    if (kept == count) return text.substr(0, k);
    ++kept;
  }
  return text;
}

// fixed_text by characters: the first `width` characters of `value`,
// padded with blanks to `width` characters.
inline std::string fixed_characters(std::string_view value, std::size_t width) {
  std::string out(cut_characters(value, width));
  out.append(width - character_count(out), ' ');
  return out;
}

// The text with its ASCII letters in upper case.
inline std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// True when the text holds nothing but blanks (or nothing).
inline bool is_blank(std::string_view s) { return trim_right(s).empty(); }

// Text read from a file as a message may show it: every byte outside
// printable ASCII (a tab, a control character, a byte of a binary or
// non-ASCII file) written as \xNN, so a damaged file puts no raw byte on the
// console.
inline std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

// An excerpt of read text for a message: printable() cut after `limit`
// characters (an escape is never split), "..." marking the cut.
inline std::string excerpt(std::string_view text, std::size_t limit = 80) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::string piece = printable(text.substr(k, 1));
    if (out.size() + piece.size() > limit) return out + "...";
    out += piece;
  }
  return out;
}

// The parts one after the other, as "Q" + name + "_" + phase would give.
// Built by appending: on "literal" + std::string GCC 12 at -O3 warns,
// falsely, that the copy may overlap (-Wrestrict, GCC bug 105651).
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace fimres
