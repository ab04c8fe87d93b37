// The gpio-sim check of the VM run: the line values read in the guest against the wiring.
#include "vm/gpio_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/engine_support.h"

namespace {

// What a guest run on gpio-sim recorded (the line values as the kernel gave them), with the
// console's carriage returns and lines of other steps among them.
const std::string kRecorded =
    "@@STATUS gpio-rest 0\r\n"
    "@@HOLD rest 00 06 3F\r\n"
    "@@GPIO rest GpioD0 0\n@@GPIO rest GpioD1 0\n@@GPIO rest GpioD2 0\n@@GPIO rest GpioD3 0\n"
    "@@GPIO rest GpioD4 0\n@@GPIO rest GpioD5 0\n@@GPIO rest GpioD6 0\n@@GPIO rest GpioD7 0\n"
    "@@GPIO rest GpioStrobe 1\n@@GPIO rest GpioAutofeed 0\n@@GPIO rest GpioInit 1\n"
    "@@GPIO rest GpioSelectIn 1\n@@GPIO rest GpioAck 0\n"
    "@@HOLD powered A5 02 7F\n"
    "@@GPIO powered GpioD0 1\n@@GPIO powered GpioD1 0\n@@GPIO powered GpioD2 1\n"
    "@@GPIO powered GpioD3 0\n@@GPIO powered GpioD4 0\n@@GPIO powered GpioD5 1\n"
    "@@GPIO powered GpioD6 0\n@@GPIO powered GpioD7 1\n@@GPIO powered GpioStrobe 1\n"
    "@@GPIO powered GpioAutofeed 0\n@@GPIO powered GpioInit 0\n@@GPIO powered GpioSelectIn 1\n"
    "@@GPIO powered GpioAck 1\n"
    "@@HOLD programming 5A 00 3F\n"
    "@@GPIO programming GpioD0 0\n@@GPIO programming GpioD1 1\n@@GPIO programming GpioD2 0\n"
    "@@GPIO programming GpioD3 1\n@@GPIO programming GpioD4 1\n@@GPIO programming GpioD5 0\n"
    "@@GPIO programming GpioD6 1\n@@GPIO programming GpioD7 0\n"
    "@@GPIO programming GpioStrobe 1\n@@GPIO programming GpioAutofeed 1\n"
    "@@GPIO programming GpioInit 0\n@@GPIO programming GpioSelectIn 1\n"
    "@@GPIO programming GpioAck 0\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(GpioSimCheck, PassesTheWiringsLevelsAndFailsEachKindOfFault) {
    struct Case {
        const char* what;
        std::string log;
        int status;
    };
    const Case cases[] = {
        {"as recorded", kRecorded, 0},
        {"two data lines swapped",
         Replaced(Replaced(kRecorded, "powered GpioD1 0", "powered GpioD1 1"), "powered GpioD2 1",
                  "powered GpioD2 0"),
         1},
        {"VPP line stuck off while programming",
         Replaced(kRecorded, "programming GpioAutofeed 1", "programming GpioAutofeed 0"), 1},
        {"INIT not inverted: VCC on at rest", Replaced(kRecorded, "rest GpioInit 1", "rest GpioInit 0"),
         1},
        {"ACK read back the wrong way",
         Replaced(kRecorded, "@@HOLD powered A5 02 7F", "@@HOLD powered A5 02 3F"), 1},
        {"the powered state held with VPP on",
         Replaced(Replaced(kRecorded, "@@HOLD powered A5 02 7F", "@@HOLD powered A5 00 7F"),
                  "powered GpioAutofeed 0", "powered GpioAutofeed 1"),
         1},
        {"a line not read", Replaced(kRecorded, "@@GPIO rest GpioSelectIn 1\n", ""), 1},
        {"the programming state never held",
         kRecorded.substr(0, kRecorded.find("@@HOLD programming")), 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("console.log"), c.log);
        testing::internal::CaptureStdout();
        const int status = CheckGpioSim(dir.File("console.log"));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.what << "\n" << said;
    }
    EXPECT_EQ(CheckGpioSim(dir.File("absent.log")), 1);
}

} // namespace
