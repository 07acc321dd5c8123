// Generic steps that reach every active model in a fixed order.
#pragma once

namespace fimres {

void time_n();          // properties of the old time level
void time_k(int mode);  // properties of the current Newton iterate

}  // namespace fimres
