/*
 * Keeps one replaceable set of JSON writers, built on first use.
 */
#include "output/output_steps.hpp"

namespace fimres {

JsonWriters& json_writers() {
  static JsonWriters writers;
  return writers;
}

}  // namespace fimres
