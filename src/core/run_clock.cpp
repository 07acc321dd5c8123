/*
 * Splits one system-clock reading into local calendar fields, so seconds and milliseconds describe
 * the same instant, and stores them in the shared state.
 */
#include "core/run_clock.hpp"

#include <chrono>
#include <ctime>

#include "core/sha_variables.hpp"

namespace fimres {

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void query_date_and_time() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  auto& sha = sha_variables;
  auto& v = sha.vfecha;
  if (!v.allocated()) v.allocate(8);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  v(1) = local.tm_year + 1900;
  v(2) = local.tm_mon + 1;
  v(3) = local.tm_mday;
  // Seconds east of UTC become minutes: 19800 gives 330.
  v(4) = static_cast<int>(local.tm_gmtoff / 60);
  v(5) = local.tm_hour;
  v(6) = local.tm_min;
  v(7) = local.tm_sec;
  v(8) = static_cast<int>(ms);
  sha.yr = v(1);
  sha.mon = v(2);
  sha.day = v(3);
  sha.hr = v(5);
  sha.min = v(6);
  sha.sec = v(7);
}

}  // namespace fimres
