// The largest change of a step, as the step control of every model measures
// it: a maximum over an array whose entries that are not a number are passed
// over, all of them not a number giving not a number and none the most
// negative real (so a non-finite change never looks small).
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

 private:
  double value_ = -std::numeric_limits<double>::max();
  int count_ = 0;
  bool any_number_ = false;
};

// Largest |k - n| over two arrays of one shape.
inline double largest_change(const Array<double, 1>& k, const Array<double, 1>& n) {
  Maximum m;
  for (std::size_t i = 0; i < k.size(); ++i) m.add(std::abs(k.data()[i] - n.data()[i]));
  return m.value();
}

}  // namespace fimres
