// The pieces of JEDEC text every reader of it shares: the blank-character rule, the file
// framing Load JEDEC applies, the split into fields at '*', and line and column of a position.
// The reader's own scanner, the checks after it, check's warnings and logic/ all use these,
// so that they agree on where a field starts and which line a position is on.
#pragma once

#include <string_view>
#include <vector>

// The transmission framing of a .jed file: the text starts after STX and ends at ETX.
constexpr char kSTX = 0x02;
constexpr char kETX = 0x03;

// White space between and inside fields: blank, and the control characters TAB to CR.
bool IsJEDECBlank(char c);

// The JEDEC text in the bytes of a .jed file, as Load JEDEC takes it: a NUL ends the bytes;
// when they hold an STX, the text starts after the first one and ends at the next ETX;
// without STX all of them are the text, ETX and all. A view into `bytes`.
std::string_view JEDECTextOfFile(std::string_view bytes);

// Where a NUL cut the text of `bytes` short, as a position in that text: the NUL ended the
// text and something other than NULs follows it. -1 when no NUL hides any byte.
int HiddenByNul(std::string_view bytes);

// One field: from its first non-blank character (its letter) to the '*' that ends it, or to
// the end of the text when none does. The text before the first '*' is the header, no field;
// a field of blanks alone is left out.
struct JEDECField {
    int start; // position of the field's letter
    int end;   // position of the '*' after it, or the text's length
    bool closed;
};
std::vector<JEDECField> JEDECFields(std::string_view text);

// Whether any field of `text` is an L or F field: whether it holds a fuse map at all.
bool HasFuseField(std::string_view text);

// One past the last fuse an L field of `text` sets (0 when none does): how far a map without
// QF reaches. An L field whose fuse number the reader refuses (none, or over five digits) is
// passed over.
int FuseDataEnd(std::string_view text);

// The decimal digits at text[*pos] on, blanks before them skipped: their text (a view into
// `text`, empty when there are none) and *pos after them; the digits stop at `end`.
std::string_view JEDECDigits(std::string_view text, int* pos, int end);

// True when text[pos, end) is blanks alone.
bool OnlyJEDECBlanks(std::string_view text, int pos, int end);

// Line and column (from 1) of a position: a line ends at LF, at CR LF, or at a CR alone.
struct TextPlace {
    int line, column;
    int lineStart, lineEnd; // the line's text, without its line break
};
TextPlace PlaceInText(std::string_view text, int position);
