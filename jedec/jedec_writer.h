// The JEDEC writer: a fuse map as JEDEC text, the form the reader accepts.
#pragma once

void FormatJEDEC(int gal, const char* fuses, char* buffer);
