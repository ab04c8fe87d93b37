// The steps of write and verify on the session, for what repeats them: a batch writes the map
// loaded once into chip after chip, and gives each chip a run of its own, so that one chip's
// failure ends that chip and not the batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/cli/run.h"
#include "platform/windef.h"
#include "session/session.h"

namespace cli {

// Reads the command's FILE into the session's map value (said as "Load JEDEC: FILE" when
// `say`); false having told why not.
bool LoadCommandMap(HWND dlg, bool say);
// write: Write GAL, Verify GAL, then SECURITY when the map asks for it, on the map value.
void WriteLoadedMap(HWND dlg);
// verify: Verify GAL, and what its result does not say.
void VerifyLoadedMap(HWND dlg);
// The serial number the last verify found in the chip's UES in place of the map's (verify
// without --serial of a numbered chip), none when it found none.
const std::optional<uint64_t>& SerialOfTheChipsUes();
// The run the session's steps and the Asker work for from now on; returns the one before.
Run* UseRun(Run* run);
// The type whose addressing the chip answers to, selected; 0 having told why none.
int DetectAndSelectType(HWND dlg);
// The command's FILE as the user named it.
const std::string& CommandFileName();
// What the last command of the session's steps came to; cleared before each chip.
const Result& LastResult();
void ClearLastResult();

} // namespace cli
