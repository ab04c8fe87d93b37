// The VCD file of the device lines: the levels of a few register bytes as the device sees
// them, and a whole Write GAL run by morvenix-cli read back three ways (by the reader here, by
// sigrok-cli and through GTKWave's vcd2fst and fst2vcd) against the trace of the same run,
// STB pulse for pulse and ROW change for change. A VCD file that cannot be written is told
// like a lost trace: once, status 1, the board still powered down.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "port/clock.h"
#include "port/io.h"
#include "port/vcd.h"
#include "tests/support/engine_support.h"
#include "tests/support/port_recorder.h"
#include "tests/support/real_jedec_files.h"

namespace {

const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix-cli";
const std::string kOwn = real_jedec::OwnFolder().string() + "/";

// A dump as read back: the declared lines and every change, in file order.
struct Dump {
    std::string timescale, date, version;
    std::map<std::string, int> width;                 // by name
    std::vector<std::pair<std::string, int>> initial; // $dumpvars: name, value (-1 for x)
    struct Change {
        uint64_t time;
        std::string name;
        int value; // -1 for x
    };
    std::vector<Change> changes;

    std::vector<Change> Of(const std::string& name) const {
        std::vector<Change> out;
        for (const Change& c : changes)
            if (c.name == name) out.push_back(c);
        return out;
    }
};

int Bits(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c != '0' && c != '1') return -1;
        value = value * 2 + (c - '0');
    }
    return value;
}

// Enough of IEEE 1364 for what the writers here produce: sections, $var, time stamps, scalar
// and vector changes.
Dump ReadDump(const std::string& text) {
    Dump d;
    std::istringstream in(text);
    std::map<std::string, std::string> nameOf; // by identifier code
    std::string word;
    uint64_t time = 0;
    bool inDumpvars = false;
    auto section = [&](std::string* into) {
        std::string w, all;
        while (in >> w && w != "$end")
            all += (all.empty() ? "" : " ") + w;
        if (into) *into = all;
    };
    auto change = [&](const std::string& code, int value) {
        const auto it = nameOf.find(code);
        if (it == nameOf.end()) return;
        if (inDumpvars)
            d.initial.emplace_back(it->second, value);
        else
            d.changes.push_back({time, it->second, value});
    };
    while (in >> word) {
        if (word == "$timescale") {
            section(&d.timescale);
        } else if (word == "$date") {
            section(&d.date);
        } else if (word == "$version") {
            section(&d.version);
        } else if (word == "$var") {
            std::string type, size, code, name;
            in >> type >> size >> code >> name;
            section(nullptr);
            nameOf[code] = name;
            d.width[name] = std::stoi(size);
        } else if (word == "$dumpvars") {
            inDumpvars = true;
        } else if (word == "$end") {
            inDumpvars = false;
        } else if (word[0] == '$') {
            section(nullptr);
        } else if (word[0] == '#') {
            time = std::stoull(word.substr(1));
        } else if (word[0] == 'b' || word[0] == 'B') {
            std::string code;
            in >> code;
            change(code, Bits(word.substr(1)));
        } else if (std::string("01xXzZ").find(word[0]) != std::string::npos) {
            change(word.substr(1), word[0] == '1' ? 1 : word[0] == '0' ? 0 : -1);
        }
    }
    return d;
}

// A level sequence from a dump: the value a line takes at each change that changes it.
std::vector<std::pair<uint64_t, int>> Edges(const Dump& d, const std::string& name) {
    std::vector<std::pair<uint64_t, int>> edges;
    int last = -2;
    for (const Dump::Change& c : d.Of(name))
        if (c.value != last) edges.emplace_back(c.time, last = c.value);
    return edges;
}

// The same from the trace, decoding the register bytes as the board's wiring has them.
std::vector<std::pair<uint64_t, int>> TraceEdges(const std::string& trace, char kind,
                                                 unsigned address, int (*level)(unsigned)) {
    std::vector<std::pair<uint64_t, int>> edges;
    std::istringstream in(trace);
    std::string line;
    int last = -2;
    while (std::getline(in, line)) {
        unsigned long long micros = 0;
        char k = 0;
        unsigned a = 0, v = 0;
        if (std::sscanf(line.c_str(), "%llu %c %x %x", &micros, &k, &a, &v) != 4) continue;
        if (k != kind || a != address) continue;
        const int value = level(v);
        if (value != last) edges.emplace_back(micros, last = value);
    }
    return edges;
}

int Stb(unsigned control) {
    return (control & 0x01) ? 0 : 1; // STROBE inverted by the port
}
int Vcc(unsigned control) {
    return (control & 0x04) ? 0 : 1; // on while INIT is low
}
int Row(unsigned data) {
    return static_cast<int>((data >> 1) & 0x3F);
}
int Sdout(unsigned status) {
    return (status & 0x40) ? 1 : 0;
}

// The writes here go to a recorder: the waveform sees the bytes as the I/O space passes them.
TEST(Waveform, RegisterBytesShowAsTheDeviceSeesTheLines) {
    TempDir dir;
    const std::string path = dir.File("lines.vcd");
    clockctl::UseVirtualClock(5000);
    portio::DetachAllPorts();
    PortRecorder recorder(0x378);
    recorder.status = [] { return uint8_t{0x7F}; };
    std::string error;
    ASSERT_TRUE(OpenWaveform(path, "morvenix-cli 9.9", clockctl::PeekMicros(), &error)) << error;
    outp(0x37A, 0x0E); // resting: STB high, VPP off, VCC off, P/V low
    outp(0x37A, 0x01); // STB low, VPP on, VCC on, P/V high
    outp(0x378, 0xFE); // row 63, SCLK high, SDIN low
    outp(0x378, 0x81); // row 0, SCLK and SDIN high
    inp(0x379);        // SDOUT high
    outp(0x37A, 0x01); // no change: nothing written
    CloseWaveform();
    portio::DetachAllPorts();

    const Dump d = ReadDump(ReadFileBytes(path));
    EXPECT_EQ(d.timescale, "1 us");
    EXPECT_EQ(d.version, "morvenix-cli 9.9");
    EXPECT_FALSE(d.date.empty());
    const std::map<std::string, int> lines = {{"VCC", 1},  {"VPP", 1},  {"PV", 1},    {"STB", 1},
                                              {"SCLK", 1}, {"SDIN", 1}, {"SDOUT", 1}, {"ROW", 6}};
    EXPECT_EQ(d.width, lines);
    EXPECT_EQ(d.initial.size(), lines.size());
    for (const auto& [name, value] : d.initial)
        EXPECT_EQ(value, -1) << name << " is known before anything drove it";

    struct Want {
        const char* name;
        std::vector<int> values;
    };
    const Want wants[] = {
        {"STB", {1, 0}}, {"VPP", {0, 1}},  {"VCC", {0, 1}},  {"PV", {0, 1}},
        {"SCLK", {1}},   {"SDIN", {0, 1}}, {"ROW", {63, 0}}, {"SDOUT", {1}},
    };
    for (const Want& w : wants) {
        std::vector<int> got;
        for (const Dump::Change& c : d.Of(w.name))
            got.push_back(c.value);
        EXPECT_EQ(got, w.values) << w.name;
    }
    // On the virtual clock every access costs a microsecond: each change has its own stamp.
    EXPECT_LT(d.Of("STB")[0].time, d.Of("STB")[1].time);
    EXPECT_LT(d.Of("STB")[1].time, d.Of("ROW")[0].time);
    EXPECT_EQ(WaveformError(), "");
}

// The accesses of the test above, dumped; the text without its date, which is the clock's.
std::string DumpOfAFewAccesses(const std::vector<WaveformStuck>& stuck) {
    TempDir dir;
    const std::string path = dir.File("lines.vcd");
    clockctl::UseVirtualClock(5000);
    portio::DetachAllPorts();
    PortRecorder recorder(0x378);
    recorder.status = [] { return uint8_t{0x7F}; };
    std::string error;
    EXPECT_TRUE(OpenWaveform(path, "morvenix-cli 9.9", clockctl::PeekMicros(), &error,
                             stuck.empty() ? "" : "emulated board faults", stuck))
        << error;
    outp(0x37A, 0x0E);
    outp(0x37A, 0x01);
    outp(0x378, 0xFE);
    outp(0x378, 0x81);
    inp(0x379);
    CloseWaveform();
    portio::DetachAllPorts();
    std::string text = ReadFileBytes(path);
    const size_t date = text.find("$date"), end = text.find("$end\n", date);
    if (date != std::string::npos && end != std::string::npos) text.erase(date, end + 5 - date);
    return text;
}

// Where the board holds no line, the dump is what it has always been, byte for byte.
TEST(Waveform, WithNoStuckLineTheDumpIsUnchanged) {
    const std::string before =
        "$version\n    morvenix-cli 9.9\n$end\n"
        "$comment\n    The programmer board's device lines as the board sees them: VCC and VPP 1 "
        "while on, the other lines at their connector level (STB 0 while its pulse is low, PV 1 "
        "for program). SDOUT is sampled when the program reads it. Time: microseconds since the "
        "start of the run, on the clock of the port trace.\n$end\n"
        "$timescale 1 us $end\n$scope module board $end\n"
        "$var wire 1 ! VCC $end\n$var wire 1 \" VPP $end\n$var wire 1 # PV $end\n"
        "$var wire 1 $ STB $end\n$var wire 1 % SCLK $end\n$var wire 1 & SDIN $end\n"
        "$var wire 1 ' SDOUT $end\n$var wire 6 ( ROW [5:0] $end\n"
        "$upscope $end\n$enddefinitions $end\n"
        "#0\n$dumpvars\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nbxxxxxx (\n$end\n"
        "#1\n1$\n0\"\n0!\n0#\n#2\n0$\n1\"\n1!\n1#\n#3\n0&\nb111111 (\n1%\n"
        "#4\n1&\nb000000 (\n#5\n1'\n";
    EXPECT_EQ(DumpOfAFewAccesses({}), before);
}

// A stuck line is drawn at the level the chip sees, known from the start when the whole line
// is held, and the level the program drives is its second wire; SDOUT is read as held.
TEST(Waveform, AStuckLineShowsTheLevelTheChipSeesBesideTheDrivenOne) {
    const Dump d = ReadDump(DumpOfAFewAccesses(
        {{wiring::SDIN, 0, false}, {wiring::ROW, 5, true}, {wiring::SDOUT, 0, false}}));
    EXPECT_EQ(d.width.at("SDIN_driven"), 1);
    EXPECT_EQ(d.width.at("ROW_driven"), 6);
    EXPECT_EQ(d.width.count("SDOUT_driven"), 0u);
    EXPECT_EQ(d.width.count("VCC_driven"), 0u);
    const std::map<std::string, int> initial(d.initial.begin(), d.initial.end());
    EXPECT_EQ(initial.at("SDIN"), 0);
    EXPECT_EQ(initial.at("SDIN_driven"), -1);
    EXPECT_EQ(initial.at("ROW"), -1); // only one of its six lines is held
    struct Want {
        const char* name;
        std::vector<int> values;
    };
    const Want wants[] = {
        {"SDIN", {}},    {"SDIN_driven", {0, 1}}, {"ROW", {63, 32}}, {"ROW_driven", {63, 0}},
        {"VCC", {0, 1}},
    };
    for (const Want& w : wants) {
        std::vector<int> got;
        for (const Dump::Change& c : d.Of(w.name))
            got.push_back(c.value);
        EXPECT_EQ(got, w.values) << w.name;
    }
}

// A FIFO nobody reads is refused at once, as for the trace, instead of waited on for ever.
TEST(Waveform, AFifoNobodyReadsIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string error;
    EXPECT_FALSE(OpenWaveform(fifo, "morvenix-cli 9.9", 0, &error));
    EXPECT_NE(error.find("Cannot create the VCD file " + fifo), std::string::npos) << error;
}

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome Shell(const std::string& command) {
    Outcome r;
    FILE* p = popen(("( " + command + " ) 2>&1 >/dev/null").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.err.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool Installed(const char* program) {
    return Shell(std::string("command -v ") + program).status == 0;
}

class WaveformOfARun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* sub : {"home", "config"})
            std::filesystem::create_directories(dir_.File(sub));
    }
    std::string Cli(const std::string& args) const {
        return "cd " + dir_.Path() + " && HOME=" + dir_.File("home") +
               " XDG_CONFIG_HOME=" + dir_.File("config") + " " + kProgram + " " + args;
    }
    TempDir dir_;
};

TEST_F(WaveformOfARun, AWriteReadsBackAsItsTraceByUsAndByIndependentReaders) {
    const std::string vcd = dir_.File("write.vcd"), trace = dir_.File("write.trace");
    const Outcome run =
        Shell(Cli("--virtual GAL22V10 --type GAL22V10 --yes --trace " + trace + " --vcd " + vcd +
                  " write " + kOwn + "gal22v10-decoder-vectors-crlf.jed"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string traceText = ReadFileBytes(trace);
    const auto stb = TraceEdges(traceText, 'W', 0x37A, Stb);
    const auto vcc = TraceEdges(traceText, 'W', 0x37A, Vcc);
    const auto row = TraceEdges(traceText, 'W', 0x378, Row);
    const auto sdout = TraceEdges(traceText, 'R', 0x379, Sdout);
    ASSERT_GT(stb.size(), 2 * 46u); // the programming pulses and the signature read

    const Dump ours = ReadDump(ReadFileBytes(vcd));
    EXPECT_EQ(ours.version.rfind("morvenix-cli ", 0), 0u) << ours.version;
    EXPECT_EQ(Edges(ours, "STB"), stb);
    EXPECT_EQ(Edges(ours, "VCC"), vcc);
    EXPECT_EQ(Edges(ours, "ROW"), row);
    EXPECT_EQ(Edges(ours, "SDOUT"), sdout);

    // GTKWave's converter takes the whole file, ROW included, and gives it back.
    if (Installed("vcd2fst") && Installed("fst2vcd")) {
        const std::string fst = dir_.File("write.fst"), back = dir_.File("back.vcd");
        ASSERT_EQ(Shell("vcd2fst " + vcd + " " + fst).status, 0);
        ASSERT_EQ(Shell("fst2vcd " + fst + " > " + back).status, 0);
        const Dump gtkwave = ReadDump(ReadFileBytes(back));
        EXPECT_EQ(Edges(gtkwave, "STB"), stb);
        EXPECT_EQ(Edges(gtkwave, "ROW"), row);
    } else {
        ADD_FAILURE() << "vcd2fst and fst2vcd (package gtkwave) are needed: ./do setup";
    }

    // sigrok (and PulseView, which reads through it) skips vectors it cannot show but stops
    // at the first vector change, so it is given the file without the ROW changes.
    if (Installed("sigrok-cli")) {
        const std::string bitsOnly = dir_.File("bits.vcd"), sampled = dir_.File("sigrok.vcd");
        ASSERT_EQ(Shell("grep -v '^b' " + vcd + " > " + bitsOnly).status, 0);
        ASSERT_EQ(Shell("sigrok-cli -I vcd:skip=0 -i " + bitsOnly + " -O vcd -o " + sampled).status,
                  0);
        const Dump sigrok = ReadDump(ReadFileBytes(sampled));
        // sigrok reads an unknown level as 0; the trace's first STB write is that level or 1.
        auto sigrokStb = Edges(sigrok, "STB");
        if (!sigrokStb.empty() && sigrokStb.front().second == 0 && stb.front().second == 1)
            sigrokStb.erase(sigrokStb.begin());
        EXPECT_EQ(sigrokStb, stb);
    } else {
        ADD_FAILURE() << "sigrok-cli is needed: ./do setup";
    }
}

// Under stuck lines the run's dump shows them as the chip has them and, beside them, what
// the trace says the program drove.
TEST_F(WaveformOfARun, StuckLinesShowAsTheChipSeesThemAndAsDriven) {
    const std::string vcd = dir_.File("stuck.vcd"), trace = dir_.File("stuck.trace");
    Shell(Cli("--virtual GAL16V8 --type GAL16V8 --fault SDIN=0 --fault ROW0=1 --trace " + trace +
              " --vcd " + vcd + " read-pes"));
    const std::string traceText = ReadFileBytes(trace);
    const Dump ours = ReadDump(ReadFileBytes(vcd));
    const auto driven = TraceEdges(traceText, 'W', 0x378, Row);
    ASSERT_GT(driven.size(), 2u);
    EXPECT_EQ(Edges(ours, "ROW_driven"), driven);
    EXPECT_EQ(Edges(ours, "SDIN_driven"), TraceEdges(traceText, 'W', 0x378, [](unsigned v) {
                  return static_cast<int>(v & 1);
              }));
    EXPECT_TRUE(Edges(ours, "SDIN").empty()); // 0 from the start, whatever was driven
    for (const auto& [time, row] : Edges(ours, "ROW"))
        EXPECT_EQ(row & 1, 1) << "at " << time;
    EXPECT_NE(ReadFileBytes(vcd).find("Stuck lines: SDIN, ROW at the level the chip sees"),
              std::string::npos);
}

// On the real clock the time passes while the trace line is written: the VCD file must still
// carry the trace's time for every access, not a time of its own.
TEST_F(WaveformOfARun, OnTheRealClockEveryChangeHasItsTraceTime) {
    const std::string vcd = dir_.File("pes.vcd"), trace = dir_.File("pes.trace");
    const Outcome run = Shell(Cli("--virtual GAL22V10 --type GAL22V10 --real-time --trace " +
                                  trace + " --vcd " + vcd + " read-pes"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string traceText = ReadFileBytes(trace);
    const Dump ours = ReadDump(ReadFileBytes(vcd));
    EXPECT_EQ(Edges(ours, "STB"), TraceEdges(traceText, 'W', 0x37A, Stb));
    EXPECT_EQ(Edges(ours, "SDOUT"), TraceEdges(traceText, 'R', 0x379, Sdout));
    EXPECT_EQ(Edges(ours, "ROW"), TraceEdges(traceText, 'W', 0x378, Row));
}

// A file size limit makes the VCD file fail in the middle of the write; the write still ends
// with the board powered down, and the run says so and fails.
TEST_F(WaveformOfARun, AVcdFileThatCannotBeWrittenIsToldOnceAndFailsTheRun) {
    const std::string vcd = dir_.File("cut.vcd"), chip = dir_.File("s.chip");
    const Outcome run = Shell("trap '' XFSZ; ulimit -f 12; " +
                              Cli("--virtual GAL16V8 --type GAL16V8 --yes --chip " + chip +
                                  " --vcd " + vcd + " write " + kOwn + "gal16v8-simple-gates.jed"));
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string said = "the VCD file " + vcd + " could not be written: File too large";
    const size_t at = run.err.find(said);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "told more than once";
    // The write went through to the end: the chip holds the map.
    const Outcome verify = Shell(Cli("--virtual GAL16V8 --type GAL16V8 --chip " + chip +
                                     " verify " + kOwn + "gal16v8-simple-gates.jed"));
    EXPECT_EQ(verify.status, 0) << verify.err;

    const Outcome full = Shell(Cli("--virtual GAL16V8 --type GAL16V8 --vcd /dev/full read-pes"));
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("the VCD file /dev/full could not be written: No space left on device"),
              std::string::npos)
        << full.err;
}

// The VCD file and the trace are created empty: named on the chip file (or on each other)
// they would destroy it, so the run is refused before anything is opened.
TEST_F(WaveformOfARun, AVcdFileOrTraceOnTheChipFileIsRefusedAndTheChipKept) {
    const std::string chip = dir_.File("s.chip");
    ASSERT_EQ(Shell(Cli("--virtual GAL16V8 --type GAL16V8 --chip " + chip + " read-pes")).status,
              0);
    const std::string before = ReadFileBytes(chip);
    struct Case {
        std::string options, says;
    };
    const Case cases[] = {
        {"--vcd " + chip, "--chip and --vcd name the same file " + chip},
        {"--trace " + dir_.Path() + "/./s.chip", "--chip and --trace name the same file"},
        {"--trace t.txt --vcd t.txt", "--trace and --vcd name the same file t.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome r = Shell(
            Cli("--virtual GAL16V8 --type GAL16V8 --chip " + chip + " " + c.options + " read-pes"));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(chip), before);
    }
}

} // namespace
