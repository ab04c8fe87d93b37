// The version both programs print for --version: the one the About box shows, read from the
// executable's own version block, so that the two can never differ.
#pragma once

#include <string>

namespace startup {

// The FileVersion of the running executable's version block, or a note that it has none.
std::string ProgramVersion();

} // namespace startup
