// Checks before VPP is raised, reading only. Before a write: the row lines reach the chip as
// addressed (on the 16V8/20V8 family each row is addressed on ROW0..ROW5, and a line stuck at
// the signature row's level would carry a row the write programs onto the signature row,
// which Erase GAL never restores). Before Write PES: a chip answers in the socket.
#pragma once

#include <string>

#include "platform/windef.h"

// False, having told which line and why the write stops, when a row that the write programs
// reads back as the signature row: a stuck line maps it there.
bool RowLinesKeepTheSignatureRow(HWND wnd);

// Another chip is in the socket (a batch's next): the signature before is not its own.
void ForgetSignatureBeforeTheWrite();

// When the signature now reads otherwise than it did before this program's last write: how
// to restore it ("... write-pes A1 86 ..."), else "".
std::string SignatureRestoreHint(const unsigned char* now);

// Write PES: false when the socket reads as empty (every signature bit 1 or every bit 0) and
// the person does not go on (a signature erased by ERASE ALL reads so too).
bool SocketAnswersBeforeWritePES(HWND wnd);
// After Write PES: false, having told it, when the signature does not read back as written.
bool SignatureReadsAsWritten(HWND wnd);
