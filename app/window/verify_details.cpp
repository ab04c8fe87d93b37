// One text for the box, kept until the next: the list as morvenix-cli prints it, under a
// heading of its own, its count line flush left, and the likely cause where there is one.
#include "app/window/verify_details.h"

#include <string>
#include <vector>

#include "app/common/map_report.h"
#include "device/device.h"
#include "ui/verify_details.h"

namespace fusereport {
namespace {

std::string text;

const char* Details(int type, const char* file, const char* chip, VerifyPattern pattern) {
    const std::vector<int16_t> differing = DifferingFuses(type, file, chip);
    std::vector<std::string> lines =
        DifferenceReport(type, differing.data(), static_cast<int>(differing.size()), file, chip);
    text = std::string("Fuses that differ (file ") + galinfo[type].name + " map vs chip):\n";
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        text += lines[k] + "\n";
    text += lines.back().substr(lines.back().find_first_not_of(' '));
    if (pattern != kPatternNone) {
        char cause[512];
        ExplainVerifyPattern(pattern, cause, sizeof cause);
        text += std::string("\nLikely cause: ") + cause;
    }
    return text.c_str();
}

} // namespace

void InstallVerifyDetails() {
    verifydetails = Details;
}

} // namespace fusereport
