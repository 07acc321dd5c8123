// The largest change of a step, as the step control of every model measures
// it: a maximum over an array whose entries that are not a number are passed
// over, all of them not a number giving not a number and none the most
// negative real (so a non-finite change never looks small).
//
// Where the processes share out the blocks, each takes its own and merges
// its result with the others' (merge takes a later process's result in):
// the merged result is the one a loop over every block in block order gives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "common/array.hpp"

namespace fimres {

class Maximum {
 public:
  void add(double v) {
    ++count_;
    if (std::isnan(v)) return;
    any_number_ = true;
    value_ = std::max(value_, v);
  }
  double value() const {
    if (count_ > 0 && !any_number_) return std::numeric_limits<double>::quiet_NaN();
    return value_;
  }
  void merge(const Maximum& later) {
    value_ = std::max(value_, later.value_);
    count_ += later.count_;
    any_number_ = any_number_ || later.any_number_;
  }

 private:
  double value_ = -std::numeric_limits<double>::max();
  int count_ = 0;
  bool any_number_ = false;
};

// The largest of values judged place by place (a block, or a position in a
// vector, counted from 1) and the first place that holds it (the values are
// numbers).
struct LargestAt {
  int at = 0;  // 0: no place judged
  double value = 0.0;

  void add(int place, double v) {
    if (at == 0 || v > value) {
      at = place;
      value = v;
    }
  }
  void merge(const LargestAt& later) {
    if (later.at == 0) return;
    if (at == 0 || later.value > value || (later.value == value && later.at < at)) *this = later;
  }
};

// The first place (block or position, counted from 1) that fails a test,
// with its value.
struct FirstAt {
  int at = 0;  // 0: none failed
  double value = 0.0;

  bool found() const { return at != 0; }
  void merge(const FirstAt& later) {
    if (later.at != 0 && (at == 0 || later.at < at)) *this = later;
  }
};

// The maximum of |k - n| over two arrays of one shape.
inline Maximum change_maximum(const Array<double, 1>& k, const Array<double, 1>& n) {
  Maximum m;
  for (std::size_t i = 0; i < k.size(); ++i) m.add(std::abs(k.data()[i] - n.data()[i]));
  return m;
}

// Largest |k - n| over two arrays of one shape.
inline double largest_change(const Array<double, 1>& k, const Array<double, 1>& n) {
  return change_maximum(k, n).value();
}

}  // namespace fimres
