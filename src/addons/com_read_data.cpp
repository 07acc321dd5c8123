/*
 * Reads the add-on section as a loop over one-word records, where each word selects the reader
 * that takes over. All readers advance the same record reader, so a subsection starts right after
 * its keyword and the loop resumes wherever that subsection stopped. What is read goes into global
 * state, with the activity flags set here before the subsection is read. The surfactant branch
 * also depends on the well schedule having been read earlier.
 */
#include "addons/com_read_data.hpp"

#include <string>

#include "addons/com_variables.hpp"
#include "addons/foam_keyword_readers.hpp"
#include "addons/sur_input.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres {

namespace {

constexpr std::size_t word_width = 13;
constexpr std::size_t model_width = 10;

}  // namespace

void com_read_data(keyword::Reading& reading) {
  auto& com = com_variables;
  keyword::RecordReader& in = reading.file;
  const int start = in.lines_read();  // the line of the section keyword
  // Cleared so that after the section these two flags reflect only the subsections found in it.
  com.active_sur = 0;
  com.active_foam = 0;

  for (;;) {
    std::string word;
    const keyword::ReadResult result =
        in.try_read({keyword::Item::text(word, word_width, "a component keyword")});
    // Tested apart from other failures because only the closing record may end the section; the
    // message points back to its start.
    if (result.status == keyword::ReadStatus::end_of_file) {
      throw keyword::ReadError(keyword::at_line(reading, in.line_count()) +
                               ": the file ends inside the COMPONENTS section begun at line " +
                               std::to_string(start) +
                               "; the section ends with the record \"...\"");
    }
    if (!result.ok()) throw keyword::ReadError(result.message);
    const int line = result.last_line;

    // The only normal way out of the loop.
    if (keyword_is(word, "...")) return;
    if (keyword_is(word, "COMROCKFLUID")) {
      // The second set is read again whole; its model keeps 10 characters.
      keyword::read_rockfluid_tables(
          reading, {com.commodel, com.nkrgo2, com.vsg2, com.vkrg2, com.vkrog2, com.vpcgo2,
                    com.nkrwo2, com.vsw2, com.vkrw2, com.vkrow2, com.vpcow2});
      com.commodel = fixed_text(com.commodel, model_width);
    } else if (keyword_is(word, "FOAM")) {
      com.active_com = 1;
      com.active_foam = 1;
      foam_read_data(in);
    } else if (keyword_is(word, "SUR")) {
      // The surfactant takes one well value per well-schedule record.
      if (sha_variables.nwsop == 0) {
        // A fault is recorded and reading goes on, so sur_read_data below still consumes the
        // subsection's records instead of leaving them to be taken as keywords.
        keyword::fault(reading, line,
                       "SUR: the surfactant well values follow the well schedule, which is not "
                       "read yet: the section COMPONENTS must come after WELLCONS");
      }
      com.active_com = 1;
      com.active_sur = 1;
      sur_read_data(in);
    }
  }
}

}  // namespace fimres
