// Readers of the foam part of the keyword file's component section
// (com_read_data, which no step of the run calls). They read list-directed
// records from where the
// reader stands and fill the same state as the JSON foam reader. A malformed
// record, a value that is not finite, a negative rate constant and a file
// that ends inside the section throw keyword::ReadError naming the line.
#pragma once

namespace fimres {

namespace keyword {
class RecordReader;
}

// Records of 20 characters up to "...": "FOAMINITIALSET" and "FOAMPARA" run
// their readers, any other word is skipped.
void foam_read_data(keyword::RecordReader& in);
// A skipped record, the method, then two records "(A13, A)": a 13-column
// label and a comma list of reservoir (then well) result names.
void foam_read_initialset(keyword::RecordReader& in);
// The model, then one labelled value per parameter of the model: "KAM" 11,
// "KOV" 9, "KAMROSSEN" none; another model reads no parameter.
void foam_read_foampara(keyword::RecordReader& in);

}  // namespace fimres
