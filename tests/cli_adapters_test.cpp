// Every fixture of our own written, verified and read back through each adapter's model, as a
// user runs it (--virtual TYPE --via ftdi|gpio): the same outcome, the same chip, the same port
// trace register for register and the same device lines at the board's pins (the VCD file) as
// through the parallel port, with no electrical rule broken (the run would end with status 1). Only the
// times differ: the FTDI adapter's reads wait for their USB round trip.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/real_jedec_files.h"

namespace {

// The trace without its times: "W 037A 06" per line.
std::string Accesses(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line))
        out += line.substr(line.find(' ') + 1) + "\n";
    return out;
}

// The VCD file's value changes from the first power-up on, without the times. Behind an
// adapter's model the file shows the board's pins, which the adapter drives at rest from its
// open on; a parallel port's shows the lines from the program's first write.
std::string Changes(const std::string& vcd) {
    const size_t powerUp = vcd.find("\n1!\n");
    std::istringstream in(vcd.substr(powerUp == std::string::npos ? vcd.size() : powerUp));
    std::string line, out;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}

// A JEDEC text without what depends on the time of the read: its date line and the
// transmission checksum that covers it.
std::string Fuses(const std::string& jedec) {
    const size_t date = jedec.find("created on");
    const size_t body = jedec.find('\n', date);
    const size_t end = jedec.find('\x03');
    if (date == std::string::npos || body == std::string::npos || end == std::string::npos)
        return jedec;
    return jedec.substr(body, end - body);
}

struct Outcome {
    int status;
    std::string out, trace, vcd, chip;
};

// One case per fixture, so that they run side by side.
class CliAdaptersFixtureTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CliAdaptersFixtureTest, RunsThroughEachAdapterAsThroughTheParallelPort) {
    const std::filesystem::path& file = GetParam();
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const std::string type = galinfo[real_jedec::TypeOfName(name)].name;
    CliSandbox box;
    const auto run = [&](const std::string& via, const std::vector<std::string>& command) {
        const std::string tag = via.empty() ? "parport" : via;
        std::vector<std::string> args = {"--virtual",
                                         type,
                                         "--type",
                                         type,
                                         "--yes",
                                         "--chip",
                                         box.File(tag + ".chip"),
                                         "--trace",
                                         box.File(tag + ".trace"),
                                         "--vcd",
                                         box.File(tag + ".vcd")};
        if (!via.empty()) args.insert(args.end(), {"--via", via});
        args.insert(args.end(), command.begin(), command.end());
        const CliRun r = box.Run(args);
        return Outcome{r.status, r.out + r.err, ReadFileBytes(box.File(tag + ".trace")),
                       ReadFileBytes(box.File(tag + ".vcd")),
                       ReadFileBytes(box.File(tag + ".chip"))};
    };
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"write", file.string()},
          {"verify", file.string()},
          {"read", "-"}}) {
        SCOPED_TRACE(command[0]);
        const Outcome port = run("", command);
        // A map the type cannot take (more fuses than it has) is refused before the board
        // is touched, through every port alike.
        const bool refused = port.trace.empty();
        if (command[0] == "write") {
            EXPECT_EQ(port.status, refused ? 1 : 0) << port.out;
        }
        for (const std::string via : {"ftdi", "gpio"}) {
            SCOPED_TRACE(via);
            const Outcome adapter = run(via, command);
            EXPECT_EQ(adapter.status, port.status) << adapter.out;
            EXPECT_EQ(adapter.chip, port.chip);
            EXPECT_EQ(adapter.trace.empty(), refused);
            EXPECT_TRUE(Accesses(adapter.trace) == Accesses(port.trace)) << "the traces differ";
            EXPECT_TRUE(Changes(adapter.vcd) == Changes(port.vcd)) << "the VCD files differ";
            if (command[0] == "read") {
                EXPECT_EQ(Fuses(adapter.out), Fuses(port.out));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OwnFixtures, CliAdaptersFixtureTest,
                         ::testing::ValuesIn(real_jedec::Files(real_jedec::OwnFolder())),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(CliAdaptersTest, ViaNeedsTheEmulatedBoardAndAnAdapter) {
    CliSandbox box;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--via", "ftdi", "--type", "GAL16V8", "erase"},
         "--via needs --virtual TYPE: it puts the emulated board behind an adapter's model"},
        {{"--virtual", "GAL16V8", "--via", "parport", "--type", "GAL16V8", "erase"},
         "--via parport: give ftdi or gpio"},
        {{"--port", "usb", "--type", "GAL16V8", "erase"},
         "--port usb: give 1, 2 or 3 (LPT1..LPT3), a list such as 1,2,3, all, or parport, "
         "ftdi, ftdi:SERIAL or gpio"},
    };
    for (const Case& c : cases) {
        const CliRun r = box.Run(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// The adapter from the settings, and the GPIO keys it needs: each missing or doubled key is
// named before anything is opened.
TEST(CliAdaptersTest, TheSettingsChooseTheAdapterAndNameAMissingKey) {
    CliSandbox box;
    std::string keys = "[Morvenix]\nGpioChip=gpiochip0\n";
    int offset = 10;
    for (const char* key :
         {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Strobe", "Autofeed", "Init", "SelectIn"})
        keys += std::string("Gpio") + key + "=" + std::to_string(offset++) + "\n";
    struct Case {
        std::string settings;
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {"[Morvenix]\nAdapter=usb\n", {}, "Adapter=usb in [Morvenix] of "},
        {"[Morvenix]\nAdapter=gpio\n",
         {},
         "The GPIO adapter needs the key GpioChip (such as gpiochip0, see gpiodetect)"},
        {keys,
         {"--port", "gpio"},
         "The GPIO adapter needs the key GpioAck, the offset of the line for ACK (DB-25 pin 10)"},
        {keys + "GpioAck=0x10\n", {"--port", "gpio"}, "as a whole number"},
        {"[Morvenix]\nAdapter=gpio\nGpioD0=3\nGpioD1=3\nGpioChip=x\n",
         {},
         "GpioD0 and GpioD1 name the same line 3"},
    };
    std::filesystem::create_directories(box.Config() + "/morvenix");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        WriteFileBytes(box.Config() + "/morvenix/win.ini", c.settings);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--type", "GAL16V8", "read-pes"});
        const CliRun r = box.Run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

} // namespace
