// Serial numbers and the chip log of morvenix-cli, through the modules the program is built
// from: the UES bytes of each format and their limits, a serial file shared by two processes
// and a failed chip whose number goes to the next, and log lines read back by jq and Python.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The modules' sources are compiled into this suite: morvenix-cli builds them with its own.
#include "app/cli/chip_log.cpp"
#include "app/cli/serial_number.cpp"

namespace {

std::filesystem::path TempFile(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cli_serial_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SerialNumberTest, EachFormatFillsTheUesOrIsRefused) {
    struct Case {
        uint64_t number;
        cli::SerialFormat format;
        std::vector<uint8_t> want; // empty: refused
    };
    using F = cli::SerialFormat;
    const Case cases[] = {
        {42, F::Decimal, {'0', '0', '0', '0', '0', '0', '4', '2'}},
        {99999999, F::Decimal, {'9', '9', '9', '9', '9', '9', '9', '9'}},
        {100000000, F::Decimal, {}},
        {0xBEEF, F::Hex, {'0', '0', '0', '0', 'B', 'E', 'E', 'F'}},
        {0x100000000ull, F::Hex, {}},
        {0x0102, F::Binary, {0, 0, 0, 0, 0, 0, 1, 2}},
        {UINT64_MAX, F::Binary, {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        const bool fits = cli::SerialBytes(c.number, c.format, 8, "GAL16V8", &bytes, &error);
        EXPECT_EQ(fits, !c.want.empty()) << c.number;
        if (fits) EXPECT_EQ(bytes, c.want) << c.number;
        else EXPECT_NE(error.find("the GAL16V8's UES holds 8"), std::string::npos) << error;
    }
    cli::SerialPlan plan;
    std::string error;
    EXPECT_TRUE(cli::ParseSerialStart("100:5", &plan, &error));
    EXPECT_EQ(plan.start, 100u);
    EXPECT_EQ(plan.step, 5u);
    for (const char* bad : {"", "x", "1:", "1:0", "-1", "1:2:3", "99999999999999999999"})
        EXPECT_FALSE(cli::ParseSerialStart(bad, &plan, &error)) << bad;
}

// A failed chip gives its number back: the next chip gets it, and the file moves on only
// for chips that verified.
TEST(SerialNumberTest, AFailedChipsNumberGoesToTheNextChip) {
    const auto file = TempFile("failed.serial");
    std::filesystem::remove(file);
    cli::SerialPlan plan;
    plan.start = 7;
    plan.file = file.string();
    cli::SerialSource source(plan);
    std::string error;
    ASSERT_EQ(source.Draw(&error), 7u) << error;
    ASSERT_TRUE(source.Consumed(&error)) << error;
    ASSERT_EQ(source.Draw(&error), 8u);
    source.Returned(); // the chip failed
    ASSERT_EQ(source.Draw(&error), 8u);
    ASSERT_TRUE(source.Consumed(&error));
    EXPECT_EQ(source.Used(), (std::vector<uint64_t>{7, 8}));
    EXPECT_EQ(Read(file), "9\n");

    std::ofstream(file) << "banana\n";
    cli::SerialSource broken(plan);
    EXPECT_FALSE(broken.Draw(&error));
    EXPECT_NE(error.find("not the next serial number"), std::string::npos) << error;
}

// Two processes drawing ten numbers each from one file use twenty different numbers and leave
// the file at the next one.
TEST(SerialNumberTest, TwoProcessesNeverShareANumber) {
    const auto file = TempFile("shared.serial");
    std::filesystem::remove(file);
    // Named before the fork: the children's own pids would name other folders.
    const std::filesystem::path used[2] = {TempFile("used0"), TempFile("used1")};
    const auto usedBy = [&](int child) { return used[child]; };
    pid_t pids[2];
    for (int child = 0; child < 2; ++child) {
        pids[child] = fork();
        if (pids[child] == 0) {
            cli::SerialPlan plan;
            plan.start = 1000;
            plan.file = file.string();
            cli::SerialSource source(plan);
            std::string error;
            std::FILE* out = std::fopen(usedBy(child).c_str(), "w");
            for (int k = 0; k < 10; ++k) {
                const auto n = source.Draw(&error);
                if (!n) _exit(1);
                usleep(1000); // a chip being written while the number is out
                if (!source.Consumed(&error)) _exit(1);
                std::fprintf(out, "%llu\n", static_cast<unsigned long long>(*n));
            }
            std::fclose(out);
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> numbers;
    for (int child = 0; child < 2; ++child) {
        std::ifstream in(usedBy(child));
        for (std::string line; std::getline(in, line);)
            numbers.insert(line);
    }
    ASSERT_EQ(numbers.size(), 20u);
    EXPECT_EQ(*numbers.begin(), "1000");
    EXPECT_EQ(*numbers.rbegin(), "1019");
    EXPECT_EQ(Read(file), "1020\n");
}

std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;)
            out.append(block, n);
        if (pclose(p) != 0) out += "(failed)";
    }
    return out;
}

// Lines with every kind of field, an odd file name among them, are read by jq and by
// Python's json module as the values written.
TEST(ChipLogTest, LinesAreReadBackByJqAndPython) {
    const auto log = TempFile("chips.jsonl");
    std::filesystem::remove(log);
    cli::ChipRecord pass;
    pass.time = cli::LocalTimeNow();
    pass.host = "bench";
    pass.port = "LPT2";
    pass.type = "GAL22V10";
    pass.command = "write";
    pass.signature = {0x00, 0x03, 0x48};
    pass.mapFile = "odd \"name\"\\\t\x01\xe9.jed";
    pass.mapChecksum = 0x1234;
    pass.serial = 42;
    pass.pulseMs = 10;
    pass.result = "pass";
    pass.seconds = 1.25;
    pass.version = "0.31";
    cli::ChipRecord fail = pass;
    fail.serial.reset();
    fail.result = "fail";
    fail.reason = "verify failed";
    fail.differing = 3;
    fail.firstDiffering = {"fuse 1: array product term 0, input 1"};
    std::string error;
    ASSERT_TRUE(cli::AppendChipRecord(log.string(), pass, &error)) << error;
    ASSERT_TRUE(cli::AppendChipRecord(log.string(), fail, &error)) << error;

    if (system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
    EXPECT_EQ(Output("jq -r '[.result, .serial, .differing_fuses, .port] | @tsv' " + log.string()),
              "pass\t42\t0\tLPT2\nfail\t\t3\tLPT2\n");
    const auto script = TempFile("read.py");
    std::ofstream(script) << "import json, sys\n"
                             "for line in open(sys.argv[1]):\n"
                             "    r = json.loads(line)\n"
                             "    print(r['map'] == 'odd \"name\"\\\\\\t\\x01\\xe9.jed', r['checksum'],"
                             " r['first_differing'])\n";
    const std::string python = "python3 " + script.string() + " ";
    EXPECT_EQ(Output(python + log.string()),
              "True 4660 []\nTrue 4660 ['fuse 1: array product term 0, input 1']\n");
}

} // namespace
