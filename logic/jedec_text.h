// A JEDEC file's text as the logic commands need it: the fuse map, read by the system's one
// reader of maps so that both agree on every fuse, and the fields the reader skips (QP, QV,
// X, P, V), read here from the same fields. A fuse checksum that does not match is a warning
// on the terminal instead of the reader's question.
#pragma once

#include <string>
#include <vector>

namespace logic {

struct VectorField {
    long number = 0;
    std::string conditions; // one character per pin of the pin list, blanks removed
    int line = 0;           // line of the text where the field starts, from 1
};

struct JedecFields {
    int fuseCount = 0;        // QF; 0 when absent
    int pinCount = 0;         // QP; 0 when absent
    int defaultLevel = -1;    // X field: the level an X condition drives; -1 when absent
    std::vector<int> pinList; // P field; empty when absent
    std::vector<VectorField> vectors;
};

// The fields of `text` (STX and ETX framing allowed). False with a sentence in `error` when a
// field the vectors need is malformed.
bool ReadFields(const std::string& text, JedecFields* fields, std::string* error);

// The fuse map of `text`: 10000 entries, 0 where no F or L field reaches and past the QF
// count. False with a sentence in `error` when the reader refuses the text for `type` (0: the
// type QF names), naming the line; the reader's warnings and a fuse checksum that does not
// match add sentences to `warnings`. The system's working map is left as it was.
bool ReadFuseMap(const std::string& text, std::vector<char>* fuses, std::string* error,
                 std::vector<std::string>* warnings, int type = 0);

} // namespace logic
