// The emulated programmer board as a port device: a chip of a type in its socket, optionally
// kept in a chip file between runs. The run holds the chip file locked for its whole life; the
// board writes it when VCC goes off and at exit, so after a SIGKILL it holds the chip as the
// last completed power-down left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/faults.h"
#include "port/adapters.h"

namespace startup {

// Attaches the emulated board at `base` with a chip of `typeName`, loaded from `chipFile`
// when that file exists and created there blank when it does not ("": the chip lives only
// in memory). A chip file that holds another type is refused. `faults` act from the first
// access on. `via` puts the board behind the FTDI or GPIO adapter's model, reached through
// that adapter's port device, instead of at the port itself.
bool AttachEmulatedBoard(uint16_t base, const std::string& typeName, const std::string& chipFile,
                         const board::Faults& faults, AdapterChoice::Kind via, std::string* error);

// A batch on the emulated board: the chip taken out of the socket and the one of `chipFile`
// put in, with the board at rest and its registers as they stand; `faults` act from then on.
// The same chip file keeps its chip and only changes the faults; a chip file of another type
// is that chip, as a wrong chip a person put in. Behind an adapter's model only the faults
// change.
bool ReplaceEmulatedChip(const std::string& chipFile, const board::Faults& faults,
                         std::string* error);

// The electrical rules the boards saw broken (every chip's of a batch), one sentence each,
// and the last chip-file save that failed ("" when none). Empty when no emulated board is
// attached.
std::vector<std::string> EmulatedBoardRulesBroken();
std::string EmulatedBoardSaveError();

} // namespace startup
