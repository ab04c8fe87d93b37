// The --json objects of the commands that talk to a chip: detect, read-pes, blank-check and
// verify. Each reads what the command left in the session (the signature, the
// maps, the verify's result) and prints one object on standard output; the session calls one
// where it would print the lines for a person.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

namespace cli {

// detect: the type that answered, the signature read and the maker it names.
void PrintDetectJson(int type);

// read-pes: the selected type (the chip's, when it answered as another), the signature, the
// signature editor's fields by label and its summary, and the --type given (0 for none).
void PrintReadPesJson(const std::vector<std::string>& labels,
                      const std::vector<std::string>& values, const std::string& summary,
                      int givenType);

// blank-check, after Read GAL read the chip into `map`.
void PrintBlankCheckJson(const char* map);

// verify, after Verify GAL compared the chip (`chipMap`) with the map of `file` (`fileMap`)
// and came to `r`; `explained`: the read-back's pattern tells the likely cause.
void PrintVerifyJson(const std::string& file, bool explained, const Result& r,
                     const char* fileMap, const char* chipMap);

} // namespace cli
