// The program's version information, embedded in each executable as one block (layout:
// platform/version_block.h): --version of both programs and the About box read it back from
// the executable file by its path, so that they can never differ.
#pragma once

extern const unsigned char* const kVersionBlock;
extern const unsigned kVersionBlockSize;
// Touches the block so that the linker keeps it in every executable that reads it.
void KeepVersionBlock();
