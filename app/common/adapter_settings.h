// Which port device serves the board when no --virtual is given: the kernel's parallel ports,
// or an adapter, from --port (morvenix-cli) or the [Morvenix] key Adapter; and the GPIO
// adapter's chip and line offsets from the keys GpioChip and GpioD0 .. GpioAck.
#pragma once

#include <string>

#include "port/adapters.h"

namespace startup {

// `given`: the value of --port when it named an adapter or "parport", "" when none: then the
// key Adapter decides, and without it the parallel port. False with a sentence for a value
// that names no port kind.
bool ChooseAdapter(const std::string& given, AdapterChoice* choice, std::string* error);

// The GPIO chip and the thirteen offsets; every key is needed, each offset a whole number and
// no two the same.
bool ReadGpioLines(GpioLines* lines, std::string* error);

} // namespace startup
