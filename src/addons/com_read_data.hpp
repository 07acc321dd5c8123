// The component section of the keyword case file: the section keyword
// "COMPONENTS", then records of one word each up to the record "...":
//   "COMROCKFLUID"  the second rock-fluid table set (the ROCKFLUID records)
//   "FOAM"          the foam subsection (foam_read_data)
//   "SUR"           the surfactant subsection (sur_read_data)
// Any other word is skipped. No step of the run calls it: the keyword
// file's section loop does not know the section, so no case reaches it.
#pragma once

namespace fimres {

namespace keyword {
struct Reading;
}

// Reads the section from where the reader stands (after its keyword). Values
// that are not acceptable are faults naming the line (the reading goes on);
// a record that cannot be read, or the end of the file before "...", ends
// the reading with keyword::ReadError naming the line.
// writes: com.active_com, active_foam, active_sur, the second table set;
//         the foam and surfactant input state
void com_read_data(keyword::Reading& reading);

}  // namespace fimres
