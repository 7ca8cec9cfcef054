#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// `name` within `directory`: the name alone for no directory, one slash
// between them otherwise ("/" and "a/" already end in one).
std::string joinedPath(std::string_view directory, std::string_view name);

}  // namespace nightjob
