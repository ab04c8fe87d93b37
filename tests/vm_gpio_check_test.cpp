// The gpio-sim check of the VM run: the line values read in the guest against the wiring.
#include "vm/gpio_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "port/adapter_wiring.h"
#include "vm/gpio_states.h"

#include "support/engine_support.h"

namespace {

// What a guest run on gpio-sim records for the states (the line values as the kernel gives
// them), with the console's carriage returns and lines of other steps among them; with
// `swap` the values of two lines come back each in the other's place, as when the adapter
// drove one line's level onto the other's offset.
std::string Recorded(int swapA = -1, int swapB = -1) {
    std::string log = "@@STATUS gpio-rest 0\r\n";
    for (const gpiosim::State& s : gpiosim::kStates) {
        const uint8_t status = static_cast<uint8_t>(
            wiring::kIdleStatus | adapter::BitFor(adapter::kGpioLines.back().line, s.ackHigh));
        char hold[64];
        std::snprintf(hold, sizeof hold, "@@HOLD %s %02X %02X %02X\r\n", s.name, s.data,
                      s.control, status);
        log += hold;
        for (int k = 0; k < static_cast<int>(adapter::kGpioLines.size()); k++) {
            const int from = k == swapA ? swapB : k == swapB ? swapA : k;
            log += std::string("@@GPIO ") + s.name + " " + adapter::kGpioLines[k].key + " " +
                   (gpiosim::LevelIn(s, adapter::kGpioLines[from].line) ? "1" : "0") + "\n";
        }
    }
    return log;
}
const std::string kRecorded = Recorded();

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
        {"VPP line stuck off while programming",
         Replaced(kRecorded, "programming GpioAutofeed 1", "programming GpioAutofeed 0"), 1},
        {"INIT not inverted: VCC on at rest", Replaced(kRecorded, "rest GpioInit 1", "rest GpioInit 0"),
         1},
        {"ACK read back the wrong way",
         Replaced(kRecorded, "@@HOLD powered 51 02 7F", "@@HOLD powered 51 02 3F"), 1},
        {"the powered state held with VPP on",
         Replaced(Replaced(kRecorded, "@@HOLD powered 51 02 7F", "@@HOLD powered 51 00 7F"),
                  "powered GpioAutofeed 0", "powered GpioAutofeed 1"),
         1},
        {"a line not read", Replaced(kRecorded, "@@GPIO rest GpioSelectIn 1\n", ""), 1},
        {"the reading state never held", kRecorded.substr(0, kRecorded.find("@@HOLD reading")),
         1},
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

// Any two lines swapped fail the check: every pair differs in some state.
TEST(GpioSimCheck, EverySwappedPairOfLinesFails) {
    TempDir dir;
    const int lines = static_cast<int>(adapter::kGpioLines.size());
    for (int a = 0; a < lines; a++)
        for (int b = 0; b < a; b++) {
            WriteFileBytes(dir.File("console.log"), Recorded(a, b));
            testing::internal::CaptureStdout();
            const int status = CheckGpioSim(dir.File("console.log"));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(status, 1) << adapter::kGpioLines[a].key << " and "
                                 << adapter::kGpioLines[b].key << " swapped";
        }
}

} // namespace
