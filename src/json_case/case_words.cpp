/*
 * Judges the text of a word-valued key against the key's table and words the console lines about
 * it. The accepting and refusing paths share one chain: the text is cut and trimmed, looked up in
 * the table, then turned into a verdict that check_case_word and taken_form act on. The lines
 * quote the value without the width cut, so a reader of the console can find it in the case.
 */
#include "json_case/case_words.hpp"

#include <algorithm>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

std::string_view compared_word(const CaseWords& key, std::string_view value) {
  // The cut comes before the trim because it can leave a blank at the end: with width 5, "NONE X"
  // becomes "NONE " and then matches "NONE".
  if (key.width > 0 && value.size() > key.width) value = value.substr(0, key.width);
  return trim_right(value);
}

std::string_view listed_word(const CaseWords& key, std::string_view value) {
  const std::string_view word = compared_word(key, value);
  const auto found = std::find_if(key.words.begin(), key.words.end(),
                                  [&](std::string_view w) { return trim_right(w) == word; });
  // The view returned is the table's own entry, not part of `value`, so it stays good after the
  // caller's text is gone. An empty view means no match, so a table must not list an empty word.
  return found == key.words.end() ? std::string_view{} : *found;
}

WordVerdict judge_word(const CaseWords& key, std::string_view value) {
  if (!listed_word(key, value).empty()) return WordVerdict::listed;
  return key.other.empty() ? WordVerdict::refused : WordVerdict::other;
}

std::string word_list(const CaseWords& key, bool quoted) {
  std::string list;
  for (const std::string_view word : key.words) {
    if (!list.empty()) list += ", ";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the
    // temporary that "\"" + std::string(word) builds.
    if (quoted) list += '"';
    list += word;
    if (quoted) list += '"';
  }
  return list;
}

namespace {

std::string written(std::string_view where, std::string_view value) {
  return std::string(where) + " \"" + excerpt(trim_right(value)) + "\"";
}

}  // namespace

std::string word_refusal(const CaseWords& key, std::string_view where, std::string_view value,
                         bool quoted) {
  return written(where, value) + " is not one of " + word_list(key, quoted);
}

std::string word_warning(const CaseWords& key, std::string_view where, std::string_view value,
                         bool quoted) {
  return word_refusal(key, where, value, quoted) + ": taken as " + std::string(key.other);
}

std::string taken_form(const CaseWords& key, std::string_view where, std::string_view value) {
  // A refused word gives an empty text as well, since no meaning was taken for it.
  if (judge_word(key, value) != WordVerdict::other) return {};
  return written(where, value) + " is taken as " + std::string(key.other);
}

bool check_case_word(const CaseWords& key, std::string_view path, std::string_view value,
                     int& err) {
  switch (judge_word(key, value)) {
    case WordVerdict::listed:
      return true;
    case WordVerdict::other:
      // Only the warning is skipped here: a blank text passes either way, but a key without
      // blank_is_other still reports it.
      if (!(key.blank_is_other && is_blank(value))) {
        ff::print_list({"Warning: " + word_warning(key, path, value, /*quoted=*/true)});
      }
      return true;
    case WordVerdict::refused:
      break;
  }
  report_fault(word_refusal(key, path, value, /*quoted=*/true), err);
  return false;
}

}  // namespace fimres
