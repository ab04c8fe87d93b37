// The JEDEC writer: a fuse map as JEDEC text, the form the reader accepts.
#pragma once

// Writes the JEDEC text of `fuses` for device type `gal` into `buffer`. The fuse lines come
// from `fuses`, but the C checksum is always that of the global `fusemap` (CheckSum reads
// it): callers that format another map (`backup`) get the checksum of `fusemap`.
void FormatJEDEC(int gal, const char* fuses, char* buffer);
