#include "run/sweep.hpp"

namespace truv {

int run_sweep(const Deck&, const Options&, std::FILE*, std::FILE* err) {
  std::fputs("truv: --sweep is not available yet\n", err);
  return 64;
}

}  // namespace truv
