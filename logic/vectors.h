// Running a JEDEC file's test vectors against a model, as a tester applies them to a chip:
// steady conditions first, then the clock pulses, then the comparisons. A vector with a
// condition this simulation cannot apply (a super voltage, a buried preload, an unknown
// character) fails with a sentence saying why, so that it never passes unseen.
#pragma once

#include <string>
#include <vector>

#include "logic/jedec_text.h"
#include "logic/model.h"

namespace logic {

struct Failure {
    long vector = 0;
    int pin = 0;
    char expected = 0, got = 0; // H, L, Z; got also X for unknown
    std::string problem;        // instead of expected and got: a condition that cannot run
};

struct VectorRun {
    int passed = 0, total = 0;
    std::vector<Failure> failures; // in vector order
};

// Checks the pin list against the model's package; false with a sentence in `error`.
bool RunVectors(const Model& model, const JedecFields& fields, VectorRun* run, std::string* error);

} // namespace logic
