// Fortran-style arrays: column-major storage, one lower bound per dimension
// (1 unless the caller pads a grid with a ghost layer and starts at 0), and
// an explicit allocated/absent state. Loops can keep the index ranges of the
// equations they implement, so the code reads beside them.
//
// With FIMRES_CHECK_BOUNDS defined (the test build) every index is checked
// and an access outside the bounds throws std::out_of_range naming the
// dimension, the index and the bounds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace fimres {

// Extent of one dimension given with an explicit lower bound: Bounds{0, n+1}.
struct Bounds {
  int lower;
  int upper;
};

template <typename T, int Rank = 1>
class Array {
  static_assert(Rank >= 1 && Rank <= 7, "Array rank must be 1..7");

 public:
  Array() = default;

  // Allocates with lower bounds 1: Array<double,2> a(n, m).
  template <typename... Ext>
    requires(sizeof...(Ext) == Rank)
  explicit Array(Ext... extents) {
    allocate(extents...);
  }

  // Allocates with lower bounds 1 and extents n1, n2, ...; every element is T{}.
  template <typename... Ext>
    requires(sizeof...(Ext) == Rank && (std::is_integral_v<Ext> && ...))
  void allocate(Ext... extents) {
    std::array<Bounds, Rank> b{};
    int d = 0;
    ((b[d++] = Bounds{1, static_cast<int>(extents)}), ...);
    allocate_bounds(b);
  }

  // Allocates with explicit bounds per dimension: a.allocate(Bounds{0, n}, Bounds{1, m}).
  template <typename... B>
    requires(sizeof...(B) == Rank && (std::is_same_v<B, Bounds> && ...))
  void allocate(B... bounds) {
    allocate_bounds(std::array<Bounds, Rank>{bounds...});
  }

  void allocate_bounds(const std::array<Bounds, Rank>& b) {
    std::size_t total = 1;
    origin_ = 0;
    for (int d = 0; d < Rank; ++d) {
      lower_[d] = b[d].lower;
      extent_[d] = std::max(0, b[d].upper - b[d].lower + 1);
      stride_[d] = d == 0 ? 1 : stride_[d - 1] * static_cast<std::size_t>(extent_[d - 1]);
      origin_ += static_cast<std::size_t>(static_cast<long long>(lower_[d])) * stride_[d];
      total *= static_cast<std::size_t>(extent_[d]);
    }
    data_.assign(total, T{});
    allocated_ = true;
  }

  // Releases the storage; the array is absent afterwards.
  void deallocate() {
    data_.clear();
    data_.shrink_to_fit();
    extent_.fill(0);
    allocated_ = false;
  }

  bool allocated() const { return allocated_; }

  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  Array& operator=(const T& v) {
    fill(v);
    return *this;
  }

  // Total number of elements, or the extent of dimension dim (1-based).
  std::size_t size() const { return data_.size(); }
  int size(int dim) const { return extent_[check_dim(dim)]; }
  int lbound(int dim) const { return lower_[check_dim(dim)]; }
  int ubound(int dim) const {
    const int d = check_dim(dim);
    return lower_[d] + extent_[d] - 1;
  }

  template <typename... Idx>
    requires(sizeof...(Idx) == Rank)
  T& operator()(Idx... idx) {
    return data_[offset(idx...)];
  }
  template <typename... Idx>
    requires(sizeof...(Idx) == Rank)
  const T& operator()(Idx... idx) const {
    return data_[offset(idx...)];
  }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  std::vector<T>& storage() { return data_; }
  const std::vector<T>& storage() const { return data_; }

  auto begin() { return data_.begin(); }
  auto end() { return data_.end(); }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

 private:
  int check_dim(int dim) const {
#ifdef FIMRES_CHECK_BOUNDS
    if (dim < 1 || dim > Rank) {
      throw std::out_of_range("Array: dimension " + std::to_string(dim) + " of a rank " +
                              std::to_string(Rank) + " array");
    }
#endif
    return dim - 1;
  }

  template <typename... Idx>
  std::size_t offset(Idx... idx) const {
    const std::array<long long, Rank> ix{static_cast<long long>(idx)...};
#ifndef FIMRES_CHECK_BOUNDS
    // Σ idx·stride − Σ lower·stride: the first stride is 1, and the lower
    // bounds' part is formed once at allocation. Unsigned arithmetic wraps,
    // so the sum is exact for every index within the bounds.
    std::size_t off = static_cast<std::size_t>(ix[0]);
    for (int d = 1; d < Rank; ++d) off += static_cast<std::size_t>(ix[d]) * stride_[d];
    return off - origin_;
#else
    std::size_t off = 0;
    for (int d = 0; d < Rank; ++d) {
      const long long rel = ix[d] - lower_[d];
      if (!allocated_ || rel < 0 || rel >= extent_[d]) {
        throw std::out_of_range(
            allocated_ ? "Array index " + std::to_string(ix[d]) + " outside bounds " +
                             std::to_string(lower_[d]) + ".." +
                             std::to_string(lower_[d] + extent_[d] - 1) + " of dimension " +
                             std::to_string(d + 1)
                       : std::string("Array accessed before it was allocated"));
      }
      off += static_cast<std::size_t>(rel) * stride_[d];
    }
    return off;
#endif
  }

  std::vector<T> data_;
  std::array<int, Rank> lower_{};
  std::array<int, Rank> extent_{};
  std::array<std::size_t, Rank> stride_{};
  std::size_t origin_ = 0;  // Σ lower·stride over the dimensions
  bool allocated_ = false;
};

}  // namespace fimres
