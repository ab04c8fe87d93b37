// The rule names and the search of the table for the write that breaks a rule.
#include "port/power_rules.h"

namespace powerrules {

const char* RuleName(Rule rule) {
    switch (rule) {
    case Rule::VppWithoutVcc:
        return "VPP on while VCC is off";
    case Rule::VccOffUnderVpp:
        return "VCC switched off while VPP is on";
    case Rule::ProgramWithoutVpp:
        return "programming pulse with VPP off";
    case Rule::ClockWhileUnpowered:
        return "clocking while unpowered";
    }
    return "?";
}

const WriteRule* BrokenBy(uint8_t data, uint8_t control, uint8_t newData, uint8_t newControl) {
    const Levels before = LevelsOf(data, control);
    const Levels after = LevelsOf(newData, newControl);
    for (const WriteRule& row : kWriteRules)
        if (row.broken(before, after)) return &row;
    return nullptr;
}

} // namespace powerrules
