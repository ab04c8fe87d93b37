// Serial numbers and the chip log of morvenix-cli, through the modules the program is built
// from: the UES bytes of each format and their limits, a serial file shared by two processes
// and a failed chip whose number goes to the next, and log lines read back by jq and Python.
#include <gtest/gtest.h>

#include <sys/resource.h>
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
#include "app/cli/sha256.cpp"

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

// A failed chip gives its number back: to the file while no other run drew after it, else to
// this run's next chip; the file holds the next number never drawn.
TEST(SerialNumberTest, AFailedChipsNumberGoesBackToThePool) {
    const auto file = TempFile("failed.serial");
    std::filesystem::remove(file);
    cli::SerialPlan plan;
    plan.start = 7;
    plan.file = file.string();
    cli::SerialSource source(plan, 8, "GAL16V8");
    std::string error;
    ASSERT_TRUE(source.Check(&error)) << error;
    EXPECT_EQ(Read(file), "7\n");
    ASSERT_EQ(source.Draw(&error), 7u) << error;
    EXPECT_EQ(Read(file), "8\n"); // drawn: another board gets 8 meanwhile
    ASSERT_TRUE(source.Consumed(&error)) << error;
    ASSERT_EQ(source.Draw(&error), 8u);
    source.Returned(); // the chip failed, and nobody drew since: 8 is the file's again
    EXPECT_EQ(Read(file), "8\n");
    ASSERT_EQ(source.Draw(&error), 8u);
    cli::SerialSource other(plan, 8, "GAL16V8");
    ASSERT_EQ(other.Draw(&error), 9u) << error;
    source.Returned(); // 9 is out: 8 stays with this run, for its next chip
    EXPECT_EQ(Read(file), "10\n");
    ASSERT_EQ(source.Draw(&error), 8u);
    ASSERT_TRUE(source.Consumed(&error));
    EXPECT_EQ(source.Used(), (std::vector<uint64_t>{7, 8}));
    other.Returned();
    EXPECT_TRUE(other.Finish().empty());
    EXPECT_EQ(Read(file), "9\n");

    // A number given back that the file cannot take and no chip took is named at the end.
    ASSERT_EQ(source.Draw(&error), 9u);
    ASSERT_EQ(other.Draw(&error), 10u);
    source.Returned();
    EXPECT_EQ(source.Finish(), (std::vector<uint64_t>{9}));
}

// The file and its number are looked at before any chip: what cannot be the serial file is
// refused, its contents never shown, and the last numbers of the UES and of 64 bits end it.
TEST(SerialNumberTest, ASerialFileThatCannotServeIsRefusedByCheck) {
    struct Case {
        const char* contents; // nullptr: made by the case itself
        cli::SerialFormat format;
        uint64_t step;
        const char* says;
    };
    using F = cli::SerialFormat;
    const Case cases[] = {
        {"", F::Decimal, 1, "is empty: it must hold the next serial number"},
        {"\x1b[31mred\x00\n", F::Decimal, 1, "does not hold one decimal number"},
        {"12 13\n", F::Decimal, 1, "does not hold one decimal number"},
        {"99999999999999999999999\n", F::Decimal, 1, "holds a number past 2^64-1"},
        {"100000000\n", F::Decimal, 1, "its next serial number 100000000 has 9 decimal"},
        {"18446744073709551615\n", F::Binary, 1, "the number after it would pass 2^64-1"},
        {"18446744073709551610\n", F::Binary, 10, "the number after it would pass 2^64-1"},
    };
    const auto file = TempFile("check.serial");
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::trunc | std::ios::binary) << std::string(c.contents);
        cli::SerialPlan plan;
        plan.file = file.string();
        plan.format = c.format;
        plan.step = c.step;
        cli::SerialSource source(plan, 8, "GAL16V8");
        std::string error;
        EXPECT_FALSE(source.Check(&error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("red"), std::string::npos) << error;
        EXPECT_FALSE(source.Draw(&error));
    }
    // The last number that fits is drawn; the one after it ends the numbers.
    std::ofstream(file, std::ios::trunc) << "99999999\n";
    cli::SerialPlan plan;
    plan.file = file.string();
    cli::SerialSource source(plan, 8, "GAL16V8");
    std::string error;
    ASSERT_TRUE(source.Check(&error)) << error;
    ASSERT_EQ(source.Draw(&error), 99999999u);
    ASSERT_TRUE(source.Consumed(&error));
    EXPECT_FALSE(source.Draw(&error));
    EXPECT_TRUE(source.Exhausted());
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
            cli::SerialSource source(plan, 8, "GAL16V8");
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
// Python's json module as the values written: the name in UTF-8 as given (a byte that is no
// UTF-8 as Latin-1), the checksum as the C field's four hex digits, the signature as read-pes
// shows it, the time in RFC 3339.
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
    pass.mapFile = "z\xc3\xa4hler \"name\"\\\t\x01\xe9.jed";
    pass.mapChecksum = 0x6EDA;
    pass.mapSha256 = cli::Sha256Hex("abc");
    pass.serial = 42;
    pass.pulseMs = 10;
    pass.result = "pass";
    pass.seconds = 1.25;
    pass.version = "0.31";
    cli::ChipRecord fail = pass;
    fail.serial.reset();
    fail.signature.clear(); // never read
    fail.result = "fail";
    fail.reason = "verify failed";
    fail.differing = 3;
    fail.firstDiffering = {"fuse 1: array product term 0, input 1"};
    std::string error;
    ASSERT_TRUE(cli::OpenChipLog(log.string(), &error)) << error;
    EXPECT_EQ(Read(log), ""); // the trial line is taken back
    ASSERT_TRUE(cli::AppendChipRecord(log.string(), pass, &error)) << error;
    ASSERT_TRUE(cli::AppendChipRecord(log.string(), fail, &error)) << error;
    EXPECT_EQ(cli::Sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(cli::Sha256Hex(std::string(1000, 'a')),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");

    if (system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
    EXPECT_EQ(Output("jq -r '[.result, .serial, .differing_fuses, .port, .checksum, .signature] "
                     "| @tsv' " + log.string()),
              "pass\t42\t0\tLPT2\t6EDA\t00 03 48\nfail\t\t3\tLPT2\t6EDA\t\n");
    const auto script = TempFile("read.py");
    std::ofstream(script) << "import datetime, json, sys\n"
                             "for line in open(sys.argv[1], encoding='utf-8'):\n"
                             "    r = json.loads(line)\n"
                             "    datetime.datetime.fromisoformat(r['time'])\n"
                             "    print(r['map'] == 'z\\u00e4hler \"name\"\\\\\\t\\x01\\xe9.jed',"
                             " r['sha256'][:8], r['first_differing'])\n";
    const std::string python = "python3 " + script.string() + " ";
    EXPECT_EQ(Output(python + log.string()),
              "True ba7816bf []\nTrue ba7816bf ['fuse 1: array product term 0, input 1']\n");
}

// A place that cannot keep the record refuses the run when the log is opened; a line the
// disk takes only in part is cut off again and told, so the next line starts a line of its
// own. A file size limit stands in for the full disk.
TEST(ChipLogTest, ALogThatCannotTakeALineIsToldAndLeftWhole) {
    const auto dir = TempFile("logs");
    std::filesystem::create_directories(dir);
    std::string error;
    const auto readOnly = dir / "read-only.jsonl";
    std::ofstream(readOnly) << "";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read);
    EXPECT_FALSE(cli::OpenChipLog(readOnly.string(), &error));
    EXPECT_NE(error.find("is read-only"), std::string::npos) << error;
    EXPECT_FALSE(cli::OpenChipLog(dir.string(), &error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    EXPECT_FALSE(cli::OpenChipLog("/dev/full", &error));
    EXPECT_NE(error.find("is a device"), std::string::npos) << error;

    const auto full = dir / "full.jsonl";
    cli::ChipRecord record;
    record.result = "pass";
    record.reason = std::string(1100, 'r');
    const std::string line = cli::ChipRecordLine(record);
    std::ofstream(full) << line;
    const pid_t child = fork();
    if (child == 0) {
        // The log holds one line and has room for a trial line, but not for two lines more.
        const rlimit limit{line.size() * 2 + 100, line.size() * 2 + 100};
        std::string why;
        const bool open = setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                          cli::OpenChipLog(full.string(), &why);
        const bool first = open && cli::AppendChipRecord(full.string(), record, &why);
        const bool second = first && cli::AppendChipRecord(full.string(), record, &why);
        _exit(open && first && !second && why.find("the partial line was removed") !=
                                                  std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Read(full) == line + line) << Read(full).size() << " bytes";
    // A log already at the limit refuses the run when it is opened.
    const pid_t atLimit = fork();
    if (atLimit == 0) {
        const rlimit limit{line.size() * 2, line.size() * 2};
        std::string why;
        _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 && !cli::OpenChipLog(full.string(), &why) &&
                      why.find("could not take the whole line") != std::string::npos
                  ? 0
                  : 1);
    }
    waitpid(atLimit, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Read(full) == line + line) << Read(full).size() << " bytes";
}

} // namespace
