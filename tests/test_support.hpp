// Small helpers shared by the unit tests: console output as lines.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fimres::test_support {

using Lines = std::vector<std::string>;

// The lines of a text, without their line ends.
inline Lines split_lines(const std::string& text) {
  Lines out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Collects what is written to std::cout while it lives.
class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  Lines lines() const { return split_lines(buffer_.str()); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

}  // namespace fimres::test_support
