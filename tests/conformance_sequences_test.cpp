// Every device operation on every type against the register sequence its steps call for. A
// small model of the two register shadows and of each operation's steps, written as the steps
// read and with its own copy of the device geometry, gives the expected accesses (write or
// read, register, byte) and the waits between them; the real operation runs against the
// emulated board on the virtual clock behind a recording port, with the port trace open, and
// the whole sequence, the waits and the trace are compared. The model is naive on purpose: a
// fault shared by the model and the program would go unseen, so it shares no code or table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/clock.h"
#include "platform/engine.h"
#include "port/io.h"
#include "port/trace.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "tests/support/board_support.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/port_recorder.h"
#include "ui/resources.h"

namespace {

// The shadows as the program starts with them, taken before any test runs.
const uint8_t kStartData = port;
const uint8_t kStartControl = control;

// ---------------------------------------------------------------------------------------
// The device geometry as the operations use it, and the configuration-bit orders.

struct Geo {
    int rows, bits, uesrow, uesfuse, eraserow, eraseallrow, pesrow, pesbytes, cfgrow, cfgbits;
};
constexpr Geo kGeo[7] = {
    {0, 0, 0, 0, 0, 0, 0, 8, 0, 0},              // UNKNOWN
    {32, 64, 32, 2056, 63, 54, 58, 8, 60, 82},   // GAL16V8
    {40, 64, 40, 2568, 63, 59, 58, 8, 60, 82},   // GAL20V8
    {44, 132, 44, 5828, 61, 60, 58, 10, 16, 20}, // GAL22V10
    {32, 64, 32, 2056, 63, 54, 58, 8, 60, 82},   // ATF16V8B
    {44, 132, 44, 5828, 61, 60, 58, 10, 16, 20}, // ATF22V10B
    {44, 132, 44, 5828, 61, 60, 58, 10, 16, 20}, // ATF22V10C
};

bool Family16(int t) {
    return t == GAL16V8 || t == GAL20V8 || t == ATF16V8B;
}
bool Family22(int t) {
    return t == GAL22V10 || t == ATF22V10B || t == ATF22V10C;
}

using Order = std::vector<int16_t>;

template <size_t N> Order Ranges(const std::pair<int, int> (&ranges)[N], int offset = 0) {
    Order out;
    for (auto [from, to] : ranges)
        for (int f = from; f <= to; f++)
            out.push_back(static_cast<int16_t>(f + offset));
    return out;
}

// The 16V8 orders as ranges of fuses in shift order; the 20V8 orders are the same plus 512.
constexpr std::pair<int, int> k16V8[] = {{2128, 2159}, {2048, 2051}, {2193, 2193}, {2120, 2127},
                                         {2192, 2192}, {2052, 2055}, {2160, 2191}};
constexpr std::pair<int, int> k16V8AB[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                                           {2124, 2127}, {2192, 2192}, {2052, 2055}};

const Order& Cfg16V8(int offset = 0) {
    static const Order o0 = Ranges(k16V8), o512 = Ranges(k16V8, 512);
    return offset ? o512 : o0;
}
const Order& Cfg16V8AB(int offset = 0) {
    static const Order o0 = Ranges(k16V8AB), o512 = Ranges(k16V8AB, 512);
    return offset ? o512 : o0;
}
const Order& Cfg22V10() {
    static const Order o = [] {
        Order out;
        for (int i = 0; i < 20; i++)
            out.push_back(static_cast<int16_t>(5808 + (i ^ 1)));
        return out;
    }();
    return o;
}

// The order a type's configuration row travels in; null when no bit is moved.
const Order* OrderFor(int type, uint8_t id) {
    if (type == GAL16V8 || type == GAL20V8) {
        switch (id) {
        case 0x00:
            return &Cfg16V8();
        case 0x1A:
            return &Cfg16V8AB();
        case 0x20:
            return &Cfg16V8(512);
        case 0x3A:
            return &Cfg16V8AB(512);
        default:
            return nullptr;
        }
    }
    if (type == ATF16V8B) return &Cfg16V8AB();
    if (Family22(type)) return &Cfg22V10();
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The model: what the port sees, step by step.

struct Access {
    char rw;    // 'W' or 'R'
    int offset; // register: 0 data, 1 status, 2 control
    uint8_t value;
    bool operator==(const Access&) const = default;
};

std::string Text(const Access& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%d:%02X", a.rw, a.offset, a.value);
    return text;
}

constexpr uint8_t StatusByte(int sdout) {
    return sdout ? 0x7F : 0x3F; // SDOUT on ACK; the unused inputs float high
}

// Names follow the steps they restate, so a reader can hold them against the step lists.
struct Model {
    uint8_t data, ctrl;
    int gal;
    int progtime = 0, erasetime = 0;
    std::vector<Access> seq;
    std::vector<int> waitMs; // the milliseconds that must pass before each access
    int pending = 0;

    void Out(int offset, uint8_t value) {
        seq.push_back({'W', offset, value});
        waitMs.push_back(pending);
        pending = 0;
    }
    int In(int sdout) {
        seq.push_back({'R', 1, StatusByte(sdout)});
        waitMs.push_back(pending);
        pending = 0;
        return (StatusByte(sdout) & 0x40) != 0;
    }
    void Delay(int ms) {
        if (ms > 0) pending += ms;
    }

    // Every setter stores the new shadow and writes the whole byte, changed or not.
    void Control(int value) { ctrl = static_cast<uint8_t>(value), Out(2, ctrl); }
    void Data(int value) { data = static_cast<uint8_t>(value), Out(0, data); }

    // Printer-port lines.
    void SetSTROBE(int on) { Control(on ? ctrl & 0xFE : ctrl | 0x01); }
    void SetFEED(int on) { Control(on ? ctrl & 0xFD : ctrl | 0x02); }
    void SetINIT(int on) { Control(on ? ctrl | 0x04 : ctrl & 0xFB); }
    void SetSEL(int on) { Control(on ? ctrl & 0xF7 : ctrl | 0x08); }
    void SetRow(int row) { Data((data & 0x81) | (row << 1)); }
    int GetACK(int level) { return In(level); }

    // Device signals.
    void SetVCC(int on) { SetINIT(on ? 0 : 1); }
    void SetVPP(int on) { SetFEED(on ? 1 : 0); }
    void SetSTB(int on) { SetSTROBE(on); }
    void SetPV(int on) { SetSEL(on); }
    void SetSDIN(int on) { Data(on ? data | 0x01 : data & 0xFE); }
    void SetSCLK(int on) { Data(on ? data | 0x80 : data & 0x7F); }
    int GetSDOUT(int level) { return GetACK(level); }

    // Power and bit protocol.
    void TurnOn(int mode) {
        const int writeorerase = mode >= 4 && mode <= 9;
        SetVPP(0), SetPV(0), SetRow(63), SetSDIN(1), SetSCLK(1), SetSTB(1), SetVCC(1);
        Delay(100);
        SetSCLK(0);
        SetVPP(writeorerase);
        Delay(20);
    }
    void TurnOff() {
        Delay(100);
        SetPV(0), SetRow(63), SetSDIN(1), SetVPP(0), SetPV(1);
        Delay(2);
        SetVCC(0);
    }
    void SendBit(int bit) { SetSDIN(bit), SetSCLK(1), SetSCLK(0); }
    int ReceiveBit(int level) {
        const int bit = GetSDOUT(level);
        SetSCLK(1), SetSCLK(0);
        return bit;
    }
    void SendBits(int n, int bit) {
        for (int i = 0; i < n; i++)
            SendBit(bit);
    }
    void DiscardBits(int n, int level) {
        for (int i = 0; i < n; i++)
            ReceiveBit(level);
    }
    void Strobe(int ms) { SetSTB(0), Delay(ms), SetSTB(1); }
    void SendAddress(int n, int row) {
        if (gal == ATF22V10C) {
            for (int i = 0; i < n - 1; i++, row <<= 1)
                SendBit(row & 0x20);
            SetSDIN(row & 0x20);
        } else {
            for (int i = 0; i < n; i++, row >>= 1)
                SendBit(row & 1);
            SetSDIN(0);
        }
    }
    void StrobeRow(int row) {
        if (Family16(gal)) {
            SetRow(row), Strobe(2);
        } else if (Family22(gal)) {
            SetRow(0), SendAddress(6, row), SetSTB(0), SetSTB(1), SetSDIN(0);
        }
    }

    // Device operations. A read is given the levels the device shifts out.
    void GetPES(const std::vector<uint8_t>& signature) {
        const Geo& g = kGeo[gal];
        StrobeRow(g.pesrow);
        for (int k = 0; k < g.pesbytes; k++)
            for (int mask = 1; mask <= 128; mask <<= 1)
                ReceiveBit(k < static_cast<int>(signature.size()) && (signature[k] & mask));
    }
    void WritePES(const unsigned char* p) {
        const Geo& g = kGeo[gal];
        TurnOn(8);
        if (Family16(gal)) {
            SetPV(1), SetRow(g.pesrow);
            for (int k = 0; k < 8; k++)
                for (int mask = 1; mask <= 128; mask <<= 1)
                    SendBit(p[k] & mask ? 1 : 0);
            Strobe(progtime), SetPV(0);
        } else if (Family22(gal)) {
            SetRow(0);
            for (int k = 0; k < g.pesbytes; k++)
                for (int mask = 1; mask <= 128; mask <<= 1)
                    SendBit(p[k] & mask ? 1 : 0);
            if (8 * g.pesbytes < g.bits) SendBits(g.bits - 8 * g.pesbytes, 0);
            SendAddress(6, g.pesrow), SetSDIN(0), SetPV(1), Strobe(progtime), SetPV(0);
        }
        TurnOff();
    }
    void WriteGAL(const char* f, const Order* T) {
        const Geo& g = kGeo[gal];
        TurnOn(4);
        if (Family16(gal)) {
            SetPV(1);
            for (int r = 0; r < g.rows; r++) {
                SetRow(r);
                for (int b = 0; b < g.bits; b++)
                    SendBit(f[r + b * g.rows]);
                Strobe(progtime);
            }
            SetRow(g.uesrow);
            for (int i = 0; i < 64; i++)
                SendBit(f[g.uesfuse + i]);
            Strobe(progtime);
            SetRow(g.cfgrow);
            if (T)
                for (int i = 0; i < 82; i++)
                    SendBit(f[(*T)[i]]);
            Strobe(progtime), SetPV(0);
        } else if (Family22(gal)) {
            SetRow(0);
            for (int r = 0; r < g.rows; r++) {
                for (int b = 0; b < g.bits; b++)
                    SendBit(f[r + b * g.rows]);
                SendAddress(6, r), SetPV(1), Strobe(progtime), SetPV(0);
            }
            if (gal == GAL22V10) {
                for (int i = 0; i < 64; i++)
                    SendBit(f[g.uesfuse + i]);
                SendBits(68, 0);
            } else {
                SendBits(68, 1);
                for (int i = 0; i < 64; i++)
                    SendBit(f[g.uesfuse + i]);
            }
            SendAddress(6, g.uesrow), SetPV(1), Strobe(progtime), SetPV(0);
            SetRow(g.cfgrow);
            if (gal == ATF22V10C) {
                for (int i = 0; i < 19; i++)
                    SendBit(f[(*T)[i]]);
                SetSDIN(f[(*T)[19]]);
                SetPV(1), Strobe(progtime), SetPV(0);
                SetRow(0), SendAddress(6, 59), SetPV(1), Strobe(progtime), SetPV(0);
            } else {
                for (int i = 0; i < g.cfgbits; i++)
                    SendBit(f[(*T)[i]]);
                SetPV(1), Strobe(progtime), SetPV(0);
            }
        }
        TurnOff();
    }
    // `chip`: the device's contents as fuses; the ATF22V10 fill bits read as ones.
    void ReadGAL(const char* chip, const Order* T) {
        const Geo& g = kGeo[gal];
        TurnOn(0);
        if (Family16(gal)) {
            for (int r = 0; r < g.rows; r++) {
                StrobeRow(r);
                for (int b = 0; b < g.bits; b++)
                    ReceiveBit(chip[r + b * g.rows]);
            }
            StrobeRow(g.uesrow);
            for (int i = 0; i < 64; i++)
                ReceiveBit(chip[g.uesfuse + i]);
            StrobeRow(g.cfgrow);
            if (T)
                for (int i = 0; i < 82; i++)
                    ReceiveBit(chip[(*T)[i]]);
        } else if (Family22(gal)) {
            for (int r = 0; r < g.rows; r++) {
                StrobeRow(r);
                for (int b = 0; b < g.bits; b++)
                    ReceiveBit(chip[r + b * g.rows]);
                Delay(1);
            }
            StrobeRow(g.uesrow);
            if (gal != GAL22V10) DiscardBits(68, 1);
            for (int i = 0; i < 64; i++)
                ReceiveBit(chip[g.uesfuse + i]);
            Delay(1);
            SetRow(g.cfgrow), Strobe(1);
            for (int i = 0; i < g.cfgbits; i++)
                ReceiveBit(chip[(*T)[i]]);
        }
        TurnOff();
    }
    void EraseGAL() {
        TurnOn(5);
        if (Family16(gal) || Family22(gal)) {
            SetPV(1), SetRow(kGeo[gal].eraserow);
            if (Family16(gal)) SendBit(1);
            Strobe(erasetime), SetPV(0);
        }
        TurnOff();
    }
    void EraseWholeGAL() {
        TurnOn(6);
        if (Family16(gal) || Family22(gal)) {
            SetRow(kGeo[gal].eraseallrow), SetPV(1);
            if (Family16(gal)) SendBit(1);
            Strobe(erasetime), SetPV(0);
        }
        TurnOff();
    }
    void BurnSecurity() {
        TurnOn(7);
        if (Family16(gal)) {
            SetPV(1), SetRow(61), SendBit(1), Strobe(progtime), SetPV(0);
        } else if (Family22(gal)) {
            SetRow(0), SendBits(132, 0), SendAddress(6, 61), SetSDIN(0);
            SetPV(1), Strobe(progtime), SetPV(0);
        }
        TurnOff();
    }
};

std::vector<std::string> Writes(const std::vector<Access>& seq) {
    std::vector<std::string> out;
    for (const Access& a : seq)
        if (a.rw == 'W') out.push_back((a.offset ? "C" : "D") + Text(a).substr(3));
    return out;
}

// The model against the power sequences known byte by byte, so that a misreading of the
// shadow rules shows here first.
TEST(SequenceModel, RestatesTheLiteralPowerSequences) {
    Model first{0x00, 0x04, GAL16V8};
    first.TurnOff();
    EXPECT_EQ(Writes(first.seq),
              (std::vector<std::string>{"C0C", "D7E", "D7F", "C0E", "C06", "C06"}));
    EXPECT_EQ(first.waitMs, (std::vector<int>{100, 0, 0, 0, 0, 2}));

    Model write{0x7F, 0x06, GAL16V8};
    write.TurnOn(4);
    EXPECT_EQ(Writes(write.seq), (std::vector<std::string>{"C06", "C0E", "D7F", "D7F", "DFF", "C0E",
                                                           "C0A", "D7F", "C08"}));
    EXPECT_EQ(write.waitMs[7], 100);
    EXPECT_EQ(write.pending, 20);
    Model read{0x7F, 0x06, GAL16V8};
    read.TurnOn(2);
    EXPECT_EQ(Writes(read.seq).back(), "C0A");

    Model c{0x7F, 0x06, ATF22V10C};
    c.SendAddress(6, 61);
    // Bits 5..1 of 61 clocked (1, 1, 1, 1, 0), bit 0 (1) left on SDIN.
    EXPECT_EQ(Writes(c.seq),
              (std::vector<std::string>{"D7F", "DFF", "D7F", "D7F", "DFF", "D7F", "D7F", "DFF",
                                        "D7F", "D7F", "DFF", "D7F", "D7E", "DFE", "D7E", "D7F"}));
}

// ---------------------------------------------------------------------------------------
// The real side: the board on LPT1 behind a port recorder (the tap), every access timed.

struct Seen {
    char rw;
    int offset;
    uint8_t value;
    uint64_t nanos;
};

// The recorder's accesses in the model's terms: write or read, and the register's offset.
std::vector<Seen> InModelTerms(const std::vector<PortAccess>& accesses) {
    std::vector<Seen> out;
    for (const PortAccess& a : accesses) {
        if (a.reg == 'S')
            out.push_back({'R', 1, a.value, a.nanos});
        else
            out.push_back({'W', a.reg == 'D' ? 0 : 2, a.value, a.nanos});
    }
    return out;
}

constexpr int kProgPulse = 30;          // only in the programming list
constexpr int kErasePulse = 25;         // only in the erase list
constexpr uint64_t kSlackNanos = 10000; // what a wait may overrun, and the most a plain step takes

uint64_t TimerCount(uint64_t nanos) {
    return nanos / 1000000000u * 1193182u + nanos % 1000000000u * 1193182u / 1000000000u;
}

std::vector<uint8_t> RandomBytes(int n, unsigned seed) {
    std::vector<uint8_t> out;
    uint32_t x = seed * 2654435761u + 7;
    for (int i = 0; i < n; i++) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        out.push_back(static_cast<uint8_t>(x >> 8));
    }
    return out;
}

std::vector<char> RandomFuses(unsigned seed) {
    std::vector<char> out(kFuseMapSize);
    const std::vector<uint8_t> bytes = RandomBytes(kFuseMapSize, seed);
    for (int i = 0; i < kFuseMapSize; i++)
        out[i] = static_cast<char>(bytes[i] & 1);
    return out;
}

class SequenceTest : public board_test::BoardEngineTest {
  protected:
    void SetUp() override {
        BoardEngineTest::SetUp();
        RegisterResources();
        AnswerParameterDialog({.pulse = kProgPulse, .orPulse = kErasePulse});
    }
    void TearDown() override {
        ClosePortTrace();
        BoardEngineTest::TearDown();
    }

    // A fresh board with a chip of the type (a GAL16V8 for UNKNOWN) holding `fuses` in the
    // order `T` and the signature `signature`, the system's `gal` set, the board at rest.
    void Prepare(int type, const std::vector<char>& fuses, const Order* T,
                 const std::vector<uint8_t>& signature) {
        UseBoard(board_test::ChipOf(type));
        Rig().PutFuses(fuses.data(), T ? T->data() : nullptr);
        board::Chip chip = Board().GetChip();
        board::SetSignatureBytes(chip, signature);
        Board().SetChip(chip);
        gal = static_cast<GALTYPE>(type);
        TurnOff();
        ASSERT_EQ(port, 0x7F);
        ASSERT_EQ(control, 0x06);
        Board().ResetRecords();
        tap_.PassTo(Board());
        tap_.accesses.clear();
        tap_.Attach();
        progtime = 1;
        erasetime = 400;
        TheParameterAnswer().shown = 0;
        ASSERT_TRUE(OpenPortTrace(temp().File("port.trace")));
    }

    Model StartModel(int type) const {
        Model m{port, control, type};
        m.progtime = kProgPulse;
        m.erasetime = kErasePulse;
        return m;
    }

    // The whole sequence, the waits, the timer spacing and the trace against the model.
    void Compare(const Model& m) {
        ClosePortTrace();
        const std::vector<Seen> seen = InModelTerms(tap_.accesses);
        size_t same = 0;
        while (same < seen.size() && same < m.seq.size() &&
               Access{seen[same].rw, seen[same].offset, seen[same].value} == m.seq[same])
            same++;
        if (same != seen.size() || same != m.seq.size()) {
            std::ostringstream context;
            const size_t from = same < 6 ? 0 : same - 6;
            for (size_t i = from; i < same + 6; i++) {
                context << "  #" << i << " want "
                        << (i < m.seq.size() ? Text(m.seq[i]) : std::string("-")) << " got "
                        << (i < seen.size()
                                ? Text(Access{seen[i].rw, seen[i].offset, seen[i].value})
                                : std::string("-"))
                        << (i == same ? "   <--" : "") << "\n";
            }
            ADD_FAILURE() << "sequences part at access " << same << " (want " << m.seq.size()
                          << ", got " << seen.size() << ")\n"
                          << context.str();
            return;
        }
        int timingFaults = 0;
        for (size_t i = 1; i < seen.size() && timingFaults < 5; i++) {
            const uint64_t gap = seen[i].nanos - seen[i - 1].nanos;
            const uint64_t want = static_cast<uint64_t>(m.waitMs[i]) * 1000000u;
            if (gap < want || gap > want + kSlackNanos ||
                TimerCount(seen[i].nanos) <= TimerCount(seen[i - 1].nanos)) {
                ADD_FAILURE() << "access #" << i << " " << Text(m.seq[i]) << ": " << gap
                              << " ns after the one before, want " << want << " ns"
                              << (want ? " plus at most a few microseconds" : " or a little more");
                timingFaults++;
            }
        }
        CompareTrace();
    }

    // The trace file holds the same accesses, at the addresses of LPT1, with their times.
    void CompareTrace() {
        const std::vector<Seen> seen = InModelTerms(tap_.accesses);
        std::ifstream in(temp().File("port.trace"));
        std::string line;
        size_t i = 0;
        uint64_t start = 0;
        int faults = 0;
        while (std::getline(in, line) && faults < 3) {
            unsigned long long micros = 0;
            char rw = 0;
            unsigned address = 0, value = 0;
            if (std::sscanf(line.c_str(), "%llu %c %x %x", &micros, &rw, &address, &value) != 4 ||
                i >= seen.size()) {
                ADD_FAILURE() << "trace line " << i << ": " << line;
                faults++;
                i++;
                continue;
            }
            const Seen& s = seen[i];
            if (i == 0) start = s.nanos / 1000 - micros;
            if (rw != s.rw || address != static_cast<unsigned>(board_test::kRigBase + s.offset) ||
                value != s.value || micros != s.nanos / 1000 - start) {
                ADD_FAILURE() << "trace line " << i << ": " << line;
                faults++;
            }
            i++;
        }
        EXPECT_EQ(i, seen.size()) << "trace lines";
    }

    void ExpectClean() {
        EXPECT_TRUE(Board().Rules().empty()) << Board().RulesText();
        EXPECT_TRUE(Board().Anomalies().empty()) << Rig().Problems();
    }

    PortRecorder tap_{board_test::kRigBase};
};

const int kAllTypes[] = {UNKNOWN, GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};

// The identifier a type's own configuration order is chosen by on the 16V8/20V8 GALs.
uint8_t NaturalId(int type) {
    return type == GAL20V8 ? 0x3A : 0x1A;
}

// ---------------------------------------------------------------------------------------

// The control shadow starts at rest (STB high, VPP off, VCC off, P/V high): the start-up
// power-down's first write then never switches VPP on while VCC is off, whatever the port held.
TEST(SequenceStart, ShadowsStartWithDataLowAndTheBoardAtRest) {
    EXPECT_EQ(kStartData, 0x00);
    EXPECT_EQ(kStartControl, 0x06);
}

TEST_F(SequenceTest, FirstPowerDownFromTheStartShadows) {
    Prepare(GAL16V8, RandomFuses(1), nullptr, RandomBytes(8, 1));
    port = kStartData;
    control = kStartControl;
    Board().SetRegisters(0x00, 0x06);
    Model m{port, control, GAL16V8};
    m.TurnOff();
    TurnOff();
    Compare(m);
    EXPECT_TRUE(Board().Rules().empty()) << Board().RulesText();
}

TEST_F(SequenceTest, PowerUpForEveryModeAndPowerDown) {
    for (int mode : {0, 2, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Prepare(GAL22V10, RandomFuses(2), &Cfg22V10(), RandomBytes(10, 2));
        Model m = StartModel(GAL22V10);
        m.TurnOn(mode);
        m.TurnOff();
        EXPECT_EQ(TurnOnAfterTheDialog(mode), 1);
        EXPECT_EQ(writeorerase, mode >= 4 ? 1 : 0);
        EXPECT_EQ(engine::CurrentCursorId(), IDC_WAIT);
        TurnOff();
        EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
        Compare(m);
        EXPECT_EQ(TheParameterAnswer().shown, mode >= 4 ? 1 : 0);
        EXPECT_EQ(progtime, mode >= 4 && mode != 5 && mode != 6 ? kProgPulse : 1);
        EXPECT_EQ(erasetime, mode == 5 || mode == 6 ? kErasePulse : 400);
        ExpectClean();
    }
}

TEST_F(SequenceTest, CancelledParameterDialogDrivesNothing) {
    TheParameterAnswer().pulse = 0; // Cancel
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<char> map = RandomFuses(3);
    const unsigned char sig[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Case cases[] = {
        {"TurnOn 4", [] { EXPECT_EQ(TurnOnAfterTheDialog(kModeWriteGAL), 0); }},
        {"TurnOn 8", [] { EXPECT_EQ(TurnOnAfterTheDialog(kModeWritePES), 0); }},
        {"WriteGAL", [&] { ConfirmThroughTheDialog(kModeWriteGAL), WriteGAL(0, map.data()); }},
        {"WritePES", [&] { ConfirmThroughTheDialog(kModeWritePES), WritePES(0, sig); }},
        {"EraseGAL", [] { ConfirmThroughTheDialog(kModeEraseGAL), EraseGAL(0, GAL20V8); }},
        {"EraseWholeGAL", [] { ConfirmThroughTheDialog(kModeEraseAll), EraseWholeGAL(0, GAL20V8); }},
        {"BurnSecurity", [] { ConfirmThroughTheDialog(kModeBurnSecurity), BurnSecurity(0, GAL20V8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(GAL20V8, map, &Cfg16V8AB(512), RandomBytes(8, 3));
        const int cursor = engine::CurrentCursorId();
        c.run();
        EXPECT_EQ(TheParameterAnswer().shown, 1);
        EXPECT_TRUE(tap_.accesses.empty()) << tap_.accesses.size() << " accesses";
        EXPECT_EQ(progtime, 1);
        EXPECT_EQ(erasetime, 400);
        EXPECT_EQ(engine::CurrentCursorId(), cursor);
        EXPECT_TRUE(Board().Pulses().empty());
    }
}

TEST_F(SequenceTest, SignatureReadOnEveryType) {
    for (int type : kAllTypes) {
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(galinfo[type].name) + (direct ? " GetPES" : " ReadPES"));
            const std::vector<uint8_t> sig = RandomBytes(kGeo[type ? type : 1].pesbytes, 10 + type);
            Prepare(type, RandomFuses(4), OrderFor(type, NaturalId(type)), sig);
            Model m = StartModel(type);
            m.TurnOn(2);
            // With no type no row is selected: the data-out line stays low.
            m.GetPES(type == UNKNOWN ? std::vector<uint8_t>{} : sig);
            m.TurnOff();
            unsigned char got[12];
            memset(got, 0xA5, sizeof got);
            if (direct) {
                TurnOn(0, kModeReadPES);
                GetPES(got);
                TurnOff();
            } else {
                ReadPES(0, got);
            }
            Compare(m);
            const int n = kGeo[type].pesbytes;
            for (int k = 0; k < 12; k++)
                EXPECT_EQ(got[k], k >= n ? 0xA5 : type == UNKNOWN ? 0 : sig[k]) << "byte " << k;
            EXPECT_EQ(TheParameterAnswer().shown, 0);
            ExpectClean();
        }
    }
}

TEST_F(SequenceTest, SignatureWriteOnEveryType) {
    for (int type : kAllTypes) {
        SCOPED_TRACE(galinfo[type].name);
        const std::vector<uint8_t> before = RandomBytes(kGeo[type ? type : 1].pesbytes, 20);
        Prepare(type, RandomFuses(5), OrderFor(type, NaturalId(type)), before);
        const std::vector<uint8_t> sig = RandomBytes(12, 30 + type);
        Model m = StartModel(type);
        m.WritePES(sig.data());
        ConfirmThroughTheDialog(kModeWritePES);
        WritePES(0, sig.data());
        Compare(m);
        EXPECT_EQ(TheParameterAnswer().shown, 1);
        const std::vector<uint8_t> want =
            type == UNKNOWN ? before
                            : std::vector<uint8_t>(sig.begin(), sig.begin() + kGeo[type].pesbytes);
        EXPECT_EQ(Board().Signature(), want);
        ExpectClean();
    }
}

struct ArrayCase {
    int type;
    uint8_t id; // pes[2]
};

std::vector<ArrayCase> ArrayCases() {
    std::vector<ArrayCase> cases;
    for (int type : kAllTypes) {
        if (type == GAL16V8 || type == GAL20V8) {
            for (uint8_t id : {0x00, 0x1A, 0x20, 0x3A, 0x55})
                cases.push_back({type, id});
        } else {
            cases.push_back({type, 0x00});
            if (type == ATF16V8B) cases.push_back({type, 0x3A}); // its order whatever pes holds
        }
    }
    return cases;
}

std::string Name(const ArrayCase& c) {
    char id[8];
    std::snprintf(id, sizeof id, "%02X", c.id);
    return std::string(galinfo[c.type].name) + " id " + id;
}

TEST_F(SequenceTest, FuseArrayWriteOnEveryTypeAndIdentifier) {
    for (const ArrayCase& c : ArrayCases()) {
        SCOPED_TRACE(Name(c));
        const Order* T = OrderFor(c.type, c.id);
        const std::vector<char> blank(kFuseMapSize, 1);
        Prepare(c.type, blank, T, RandomBytes(kGeo[c.type ? c.type : 1].pesbytes, 40));
        pes[2] = c.id;
        const std::vector<char> map = RandomFuses(50 + c.type * 7 + c.id);
        Model m = StartModel(c.type);
        m.WriteGAL(map.data(), T);
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, map.data());
        Compare(m);
        EXPECT_EQ(TheParameterAnswer().shown, 1);
        EXPECT_TRUE(Board().Rules().empty()) << Board().RulesText();
        if (c.type == UNKNOWN) continue;
        // The chip holds the map: array, UES and (when an order applies) configuration.
        const std::vector<char> chip = Rig().ChipFuses(T ? T->data() : nullptr);
        const Geo& g = kGeo[c.type];
        int differ = 0;
        for (int f = 0; f < g.rows * g.bits; f++)
            differ += chip[f] != map[f];
        for (int i = 0; i < 64; i++)
            differ += chip[g.uesfuse + i] != map[g.uesfuse + i];
        if (T)
            for (int16_t f : *T)
                differ += chip[f] != map[f];
        EXPECT_EQ(differ, 0);
        if (T) {
            EXPECT_TRUE(Board().Anomalies().empty()) << Rig().Problems();
        } else {
            // The configuration row is pulsed with nothing shifted: it keeps its cells.
            for (uint8_t cell : Board().ConfigRow())
                EXPECT_EQ(cell, 1);
        }
    }
}

TEST_F(SequenceTest, FuseArrayReadOnEveryTypeAndIdentifier) {
    for (const ArrayCase& c : ArrayCases()) {
        SCOPED_TRACE(Name(c));
        const Order* T = OrderFor(c.type, c.id);
        const std::vector<char> chip = RandomFuses(70 + c.type * 5 + c.id);
        Prepare(c.type, chip, T, RandomBytes(kGeo[c.type ? c.type : 1].pesbytes, 41));
        pes[2] = c.id;
        Model m = StartModel(c.type);
        m.ReadGAL(chip.data(), T);
        std::vector<char> got(kFuseMapSize, 2);
        ReadGAL(0, got.data());
        Compare(m);
        EXPECT_EQ(TheParameterAnswer().shown, 0);
        ExpectClean();
        // Every fuse read holds the chip's bit; every other fuse keeps what it had.
        std::vector<char> want(kFuseMapSize, 2);
        const Geo& g = kGeo[c.type];
        for (int f = 0; f < g.rows * g.bits; f++)
            want[f] = chip[f];
        for (int i = 0; i < 64 && c.type != UNKNOWN; i++)
            want[g.uesfuse + i] = chip[g.uesfuse + i];
        if (T)
            for (int16_t f : *T)
                want[f] = chip[f];
        EXPECT_TRUE(got == want);
    }
}

enum class Pulse1 { Erase, EraseAll, Security };

TEST_F(SequenceTest, EraseEraseAllAndSecurityOnEveryType) {
    for (Pulse1 op : {Pulse1::Erase, Pulse1::EraseAll, Pulse1::Security}) {
        for (int type : kAllTypes) {
            SCOPED_TRACE(std::string(galinfo[type].name) + " op " +
                         std::to_string(static_cast<int>(op)));
            const std::vector<uint8_t> sig = RandomBytes(kGeo[type ? type : 1].pesbytes, 60);
            const Order* T = OrderFor(type, NaturalId(type));
            Prepare(type, RandomFuses(80 + type), T, sig);
            Model m = StartModel(type);
            // The operations take the type as an argument; the selected type is the same.
            if (op == Pulse1::Erase)
                m.EraseGAL(), ConfirmThroughTheDialog(kModeEraseGAL), EraseGAL(0, type);
            if (op == Pulse1::EraseAll)
                m.EraseWholeGAL(), ConfirmThroughTheDialog(kModeEraseAll), EraseWholeGAL(0, type);
            if (op == Pulse1::Security)
                m.BurnSecurity(), ConfirmThroughTheDialog(kModeBurnSecurity), BurnSecurity(0, type);
            Compare(m);
            EXPECT_EQ(TheParameterAnswer().shown, 1);
            ExpectClean();
            if (type == UNKNOWN) continue;
            const std::vector<char> chip = Rig().ChipFuses(T ? T->data() : nullptr);
            const Geo& g = kGeo[type];
            if (op == Pulse1::Security) {
                EXPECT_TRUE(Board().Security());
                EXPECT_EQ(Board().Signature(), sig);
            } else {
                int programmed = 0;
                for (int f = 0; f < g.rows * g.bits; f++)
                    programmed += chip[f] == 0;
                EXPECT_EQ(programmed, 0) << "array cells left programmed";
                EXPECT_FALSE(Board().Security());
                if (op == Pulse1::Erase) {
                    EXPECT_EQ(Board().Signature(), sig);
                } else {
                    EXPECT_NE(Board().Signature(), sig);
                }
            }
        }
    }
}

// Port accesses stay one count of the PC timer apart on the real clock too, where only the
// pacing wait spaces them.
TEST_F(SequenceTest, AccessesOneTimerCountApartOnTheRealClock) {
    Prepare(GAL22V10, RandomFuses(90), &Cfg22V10(), RandomBytes(10, 90));
    clockctl::UseRealClock();
    unsigned char got[12];
    ReadPES(0, got);
    clockctl::UseVirtualClock();
    const std::vector<Seen> seen = InModelTerms(tap_.accesses);
    ASSERT_GT(seen.size(), 200u);
    int close = 0;
    for (size_t i = 1; i < seen.size(); i++)
        close += TimerCount(seen[i].nanos) <= TimerCount(seen[i - 1].nanos);
    EXPECT_EQ(close, 0);
    EXPECT_GE(seen.back().nanos - seen.front().nanos, 222000000u); // 100 + 20 + 100 + 2 ms
}

} // namespace
