// The name a user most likely meant when a command or an option is not known: the known name
// fewest edits away (a letter added, dropped, changed or two swapped), if it is close enough
// to be a slip of the fingers rather than another word.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The closest of `known` to `typed`, or "" when none is close.
std::string ClosestName(const std::string& typed, const std::vector<std::string>& known);

// "; did you mean 'write'?" for the closest name, or "".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known);

} // namespace cli
