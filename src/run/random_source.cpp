#include "run/random_source.h"

#include <bit>
#include <cstdint>

namespace nightjob {

void RandomSource::seed(float timeOfDay) { state_ = std::bit_cast<std::uint32_t>(timeOfDay); }

float RandomSource::next() {
  // splitmix64: a fixed sequence for a given seed, every 24-bit fraction
  // reachable, so each position 1 to 100 comes up.
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / 16777216.0f;
}

}  // namespace nightjob
