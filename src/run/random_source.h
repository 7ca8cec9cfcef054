#pragma once

#include <cstdint>

namespace nightjob {

// Uniform values 0 <= u < 1, seeded once per run.
class RandomSource {
 public:
  void seed(float timeOfDay);
  float next();

 private:
  std::uint64_t state_ = 0;
};

}  // namespace nightjob
