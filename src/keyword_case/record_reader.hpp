// The record reader of the keyword case file: list-directed reads of one
// text file, line by line, the way every section of Data/Input/Solver.dat is
// written.
//
// A read fills a list of items (texts, integers, reals) from the next line on:
// values are separated by blanks, a comma or the line end; a read that needs
// more values than its line holds goes on to the following lines, and once
// every item has its value the rest of its last line is skipped. "r*v" stands
// for r copies of v and "r*" for r null values; a comma right after another
// comma (or at the start of the read) is a null value, which leaves its item
// unchanged, and "/" ends the read at once with the items not reached
// unchanged. A bare text ends at a blank, comma, slash or line end; a text
// between apostrophes or quotation marks may hold them (a doubled quote stands
// for one). Texts are cut or blank-padded to their item's width.
//
// Every read reports the line of each value it stored, and a failed read says
// what it expected where: a value that does not fit its item (a word for a
// number, "2.7" for an integer) or the end of the file before every item was
// filled. A failed read has consumed the lines it reached.
//
// A line ends with LF or CR LF. A carriage return anywhere else in a line
// that a read reaches (a damaged line, or a file of CR line ends) would
// split a value in two and shift every value after it: the read throws
// ReadError naming the file, the line and the column.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fimres::keyword {

// One item of a read: where its value goes and what it is called in messages
// ("dtmax", "the form of lkx").
class Item {
 public:
  enum class Kind { text, integer, real };

  static Item text(std::string& target, std::size_t width, std::string what);
  static Item integer(int& target, std::string what);
  static Item real(double& target, std::string what);

  Kind kind() const { return kind_; }
  const std::string& what() const { return what_; }
  // "a real value for dtmax"
  std::string expected() const;

 private:
  friend class RecordReader;
  Item(Kind kind, std::string what) : kind_(kind), what_(std::move(what)) {}

  Kind kind_;
  std::string what_;
  std::string* text_ = nullptr;
  std::size_t width_ = 0;
  int* integer_ = nullptr;
  double* real_ = nullptr;
};

enum class ReadStatus {
  ok,           // every item filled, or the read ended by "/"
  bad_value,    // a value that does not fit its item
  end_of_file,  // the file ended before every item was filled
};

struct ReadResult {
  ReadStatus status = ReadStatus::ok;
  int first_line = 0;      // line of the first record the read reached (0: none)
  int last_line = 0;       // line of the record where the read ended
  std::vector<int> lines;  // per item: line of the value stored, 0 when none was
  std::string message;     // a failure in words, naming the file and the line
  // The part of the last line that a read which filled every item skipped
  // (after the last value and its separator); empty otherwise.
  std::string rest;

  bool ok() const { return status == ReadStatus::ok; }
};

// A failed read of the keyword file, with its message; the section loop
// reports it and stops the run.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RecordReader {
 public:
  // The lines of `text`, reported as coming from `file_name`.
  RecordReader(std::string file_name, std::string_view text);

  // Reads the file whole; nullopt when it cannot be read.
  static std::optional<RecordReader> open(const std::filesystem::path& path, std::string file_name);

  // One list-directed read from the next line on; a failure is returned.
  ReadResult try_read(const std::vector<Item>& items);
  // The same; a failure throws ReadError with its message.
  ReadResult read(const std::vector<Item>& items);

  // A list-directed read of `count` reals, for a long list (a table of
  // many numbers) read without an item per value: `store(k, value, line)`
  // takes value k as it is read from line `line` (a null value or an early
  // "/" leaves value k unstored); `what(k)` names value k in a failure. The
  // result's `lines` stays empty.
  using ValueName = std::function<std::string(std::size_t)>;
  using StoreValue = std::function<void(std::size_t, double, int)>;
  ReadResult try_read_reals(std::size_t count, const ValueName& what, const StoreValue& store);

  // How many of `count` values a read from the next line on would find
  // before the file ends: `count` when the read would be filled, or ended
  // early by "/"; repeat counts ("r*v") count as r values. Reads nothing and
  // stores nothing, so a count that the file cannot hold is found before
  // anything is sized by it.
  std::size_t values_ahead(std::size_t count);

  // The next line as it stands (for the records read by column); false at
  // the end of the file. A carriage return inside it throws ReadError.
  bool next_line(std::string& line, int& number);

  const std::string& file_name() const { return file_name_; }
  // Number of lines consumed so far (the line number of the last one).
  int lines_read() const { return static_cast<int>(next_); }
  int line_count() const { return static_cast<int>(lines_.size()); }
  // The text of line `number` (1-based), without its trailing blanks.
  std::string line_text(int number) const;
  // The same for a message: no raw byte, at most 80 characters (excerpt()).
  std::string line_excerpt(int number) const;
  // "Data/Input/Solver.dat, line 12"
  std::string where(int number) const;

 private:
  // One read's values, handed out one at a time: how many are wanted,
  // what value k is called in a failure, and where value k goes (false:
  // the text does not fit it).
  struct Sink {
    std::size_t count = 0;
    std::function<std::string(std::size_t)> expected;
    std::function<bool(std::size_t, std::string_view, bool quoted, int line)> store;
  };
  // The read itself; `reached` is the number of values filled or skipped
  // when it ended.
  ReadResult scan(const Sink& sink, std::size_t& reached);
  // Throws ReadError when line `number` (1-based) holds a carriage return.
  void check_line_ends(int number) const;

  std::string file_name_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;  // index of the next line to read
};

}  // namespace fimres::keyword
