/*
 * Turns typed arrays into length-framed, big-endian records on a stream. An array call writes the
 * header record first, then cuts the items into blocks; each block is encoded into a byte buffer
 * by the put_item overload for its type and framed by write_record. Headers pass through the same
 * encoders and framing.
 */
#include "output/eclipse/eclipse_records.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

constexpr std::size_t numbers_per_record = 1000;
constexpr std::size_t words_per_record = 105;

// Shifting from the top byte down makes the output independent of the host's byte order: a 32-bit
// 1000 (0x3E8) becomes 00 00 03 E8.
template <class U>
void put_big_endian(std::vector<char>& bytes, U value) {
  static_assert(std::is_unsigned_v<U>);
  for (int shift = 8 * (static_cast<int>(sizeof(U)) - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
  }
}

void put_item(std::vector<char>& bytes, std::int32_t v) {
  put_big_endian(bytes, static_cast<std::uint32_t>(v));
}
void put_item(std::vector<char>& bytes, float v) {
  put_big_endian(bytes, std::bit_cast<std::uint32_t>(v));
}
void put_item(std::vector<char>& bytes, double v) {
  put_big_endian(bytes, std::bit_cast<std::uint64_t>(v));
}
void put_item(std::vector<char>& bytes, bool v) {
  put_big_endian(bytes, static_cast<std::uint32_t>(v ? 1 : 0));
}
// Always appends 8 bytes without a terminator. Text must arrive as std::string: a bare char
// pointer would select the bool overload.
void put_item(std::vector<char>& bytes, const std::string& v) {
  std::array<char, 8> word;
  word.fill(' ');
  std::memcpy(word.data(), v.data(), std::min<std::size_t>(v.size(), 8));
  bytes.insert(bytes.end(), word.begin(), word.end());
}

// One record: length, body, length.
void write_record(std::ostream& file, const std::vector<char>& body) {
  // The same four bytes go before and after the body; 1000 doubles give a length of 8000, 105
  // words give 840.
  std::vector<char> frame;
  put_big_endian(frame, static_cast<std::uint32_t>(body.size()));
  file.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  file.write(body.data(), static_cast<std::streamsize>(body.size()));
  file.write(frame.data(), static_cast<std::streamsize>(frame.size()));
}

// The body is 8 + 4 + 4 = 16 bytes only if type has exactly four characters, as it is copied
// unpadded.
void write_header(std::ostream& file, std::string_view keyword, std::size_t count,
                  std::string_view type) {
  std::vector<char> body;
  put_item(body, std::string(keyword));
  put_item(body, static_cast<std::int32_t>(count));
  body.insert(body.end(), type.begin(), type.end());
  write_record(file, body);
}

}  // namespace

template <class T>
void write_eclipse_array(std::ostream& file, std::string_view keyword, std::span<const T> items) {
  write_header(file, keyword, items.size(), eclipse_type_of<T>());
  const std::size_t per_record =
      std::is_same_v<T, std::string> ? words_per_record : numbers_per_record;
  std::vector<char> body;
  // 2500 floats give records of 1000, 1000 and 500; with no items the loop never runs and the
  // header stands alone.
  for (std::size_t first = 0; first < items.size(); first += per_record) {
    const std::size_t last = std::min(items.size(), first + per_record);
    body.clear();
    for (std::size_t n = first; n < last; ++n) put_item(body, items[n]);
    write_record(file, body);
  }
}

// The template body is visible only here, so another item type needs an instantiation here, a
// put_item overload and a branch in eclipse_type_of.
template void write_eclipse_array<std::int32_t>(std::ostream&, std::string_view,
                                                std::span<const std::int32_t>);
template void write_eclipse_array<float>(std::ostream&, std::string_view, std::span<const float>);
template void write_eclipse_array<double>(std::ostream&, std::string_view,
                                          std::span<const double>);
template void write_eclipse_array<bool>(std::ostream&, std::string_view, std::span<const bool>);
template void write_eclipse_array<std::string>(std::ostream&, std::string_view,
                                               std::span<const std::string>);

void write_eclipse_message(std::ostream& file, std::string_view keyword) {
  write_header(file, keyword, 0, "MESS");
}

std::ofstream open_eclipse_file(const std::string& path, bool append) {
  return append ? append_result(path) : create_result(path);
}

// The suffix is read at each call, so the path follows the shared state of that moment.
std::string eclipse_file_path(std::string_view extension) {
  return "Data/Results/OUTPUT" + std::string(trim_right(sha_variables.simulation_output)) + "." +
         std::string(extension);
}

}  // namespace fimres
