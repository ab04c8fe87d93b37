// The emulated board driven through the I/O space as a program drives it: the line sequences
// here are written from what the lines mean, with a driver of the test's own, so that the board
// is checked independently of the system's programmer code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/chip.h"
#include "board/chip_types.h"
#include "board/emulated_board.h"
#include "board/faults.h"
#include "port/clock.h"
#include "port/io.h"

using board::Bits;
using board::ChipType;
using board::EmulatedBoard;
using board::Rule;

namespace {

constexpr uint16_t kBase = 0x378;

bool Is22V10(ChipType t) {
    return t == ChipType::GAL22V10 || t == ChipType::ATF22V10B || t == ChipType::ATF22V10C;
}

// Drives the lines at the connector through the registers, with its own shadows.
class Driver {
  public:
    explicit Driver(ChipType type) : type_(type) {}

    void Vcc(bool on) { SetControl(0x04, !on); } // INIT low: VCC on
    void Vpp(bool on) { SetControl(0x02, !on); } // AUTOFEED, inverted
    void Pv(bool on) { SetControl(0x08, !on); }  // SELECT IN, inverted
    void Stb(bool on) { SetControl(0x01, !on); } // STROBE, inverted
    void Sdin(bool on) { SetData(0x01, on); }
    void Sclk(bool on) { SetData(0x80, on); }
    void Row(int row) {
        data_ = static_cast<uint8_t>((data_ & 0x81) | (row << 1));
        outp(kBase, data_);
    }
    int Sdout() { return (inp(kBase + 1) & 0x40) ? 1 : 0; }
    void Wait(int ms) { clockctl::AdvanceMicros(static_cast<uint64_t>(ms) * 1000); }

    void PowerUp(bool vpp) {
        Vpp(false), Pv(false), Row(63), Sdin(true), Sclk(true), Stb(true), Vcc(true);
        Wait(100);
        Sclk(false);
        Vpp(vpp);
        Wait(20);
    }
    void PowerDown() {
        Wait(100);
        Pv(false), Row(63), Sdin(true), Vpp(false), Pv(true);
        Wait(2);
        Vcc(false);
    }

    void Send(int bit) { Sdin(bit != 0), Sclk(true), Sclk(false); }
    void SendAll(const Bits& bits) {
        for (uint8_t b : bits)
            Send(b);
    }
    int Receive() {
        const int bit = Sdout();
        Sclk(true), Sclk(false);
        return bit;
    }
    Bits ReceiveN(int n) {
        Bits bits;
        for (int i = 0; i < n; ++i)
            bits.push_back(static_cast<uint8_t>(Receive()));
        return bits;
    }
    void Strobe(int ms) { Stb(false), Wait(ms), Stb(true); }

    // Serial address of the 22V10 chips: six bits least significant first, or on the
    // ATF22V10C bits 5..1 most significant first with bit 0 left on SDIN.
    void Address(int row) {
        if (type_ == ChipType::ATF22V10C) {
            for (int i = 0; i < 5; ++i, row <<= 1)
                Send(row & 0x20);
            Sdin(row & 0x20);
        } else {
            for (int i = 0; i < 6; ++i, row >>= 1)
                Send(row & 1);
            Sdin(false);
        }
    }

    // Programs a row addressed the family's way (array, UES and signature rows serially on
    // the 22V10 chips). Needs power with VPP.
    void ProgramRow(int row, const Bits& bits) {
        if (Is22V10(type_)) {
            Row(0), SendAll(bits), Address(row), Pv(true), Strobe(10), Pv(false);
        } else {
            Pv(true), Row(row), SendAll(bits), Strobe(10), Pv(false);
        }
    }
    // The configuration row is on the row lines for every type; the ATF22V10C takes its
    // last bit from SDIN during the pulse.
    void ProgramConfig(int row, const Bits& bits) {
        Pv(false), Row(row);
        if (type_ == ChipType::ATF22V10C) {
            SendAll(Bits(bits.begin(), bits.end() - 1));
            Sdin(bits.back());
        } else {
            SendAll(bits);
        }
        Pv(true), Strobe(10), Pv(false);
    }
    Bits ReadRow(int row, int n) {
        if (Is22V10(type_)) {
            Row(0), Address(row), Stb(false), Stb(true), Sdin(false);
        } else {
            Row(row), Strobe(2);
        }
        return ReceiveN(n);
    }
    Bits ReadConfig(int row, int n) {
        Row(row), Strobe(1);
        return ReceiveN(n);
    }
    // Erase, erase-all and security pulses in each family's form.
    void Command(int row, bool serialSecurity) {
        if (serialSecurity) {
            Row(0), SendAll(Bits(132, 0)), Address(row), Sdin(false), Pv(true), Strobe(10),
                Pv(false);
        } else {
            Pv(true), Row(row);
            if (!Is22V10(type_)) Send(1);
            Strobe(100), Pv(false);
        }
    }

  private:
    void SetControl(uint8_t bit, bool set) {
        control_ = set ? control_ | bit : control_ & ~bit;
        outp(kBase + 2, control_);
    }
    void SetData(uint8_t bit, bool set) {
        data_ = set ? data_ | bit : data_ & ~bit;
        outp(kBase, data_);
    }

    ChipType type_;
    uint8_t data_ = 0x00;
    uint8_t control_ = 0x04; // what the board takes the port to hold before the first write
};

Bits RandomBits(std::mt19937& rng, int n) {
    Bits bits(static_cast<size_t>(n));
    for (auto& b : bits)
        b = static_cast<uint8_t>(rng() & 1);
    return bits;
}

class BoardTest : public ::testing::TestWithParam<ChipType> {
  protected:
    void SetUp() override { Use(GetParam()); }
    void TearDown() override { portio::DetachAllPorts(); }
    void Use(ChipType type) {
        clockctl::UseVirtualClock(0);
        portio::DetachAllPorts();
        board_ = std::make_unique<EmulatedBoard>(type);
        board_->Attach(kBase);
        drive_ = std::make_unique<Driver>(type);
    }
    void ExpectClean() {
        EXPECT_TRUE(board_->Rules().empty()) << board_->RulesText();
        std::string notes;
        for (const auto& n : board_->Anomalies())
            notes += n + "\n";
        EXPECT_TRUE(board_->Anomalies().empty()) << notes;
    }
    const board::ChipGeometry& G() const { return board_->Geo(); }

    std::unique_ptr<EmulatedBoard> board_;
    std::unique_ptr<Driver> drive_;
};

INSTANTIATE_TEST_SUITE_P(AllTypes, BoardTest, ::testing::ValuesIn(board::kChipTypes),
                         [](const auto& info) { return board::ChipTypeName(info.param); });

TEST_P(BoardTest, RowsWrittenComeBackUnchangedAndAsShifted) {
    std::mt19937 rng(static_cast<unsigned>(GetParam()) + 7);
    std::vector<Bits> rows;
    for (int r = 0; r < G().arrayRows; ++r)
        rows.push_back(RandomBits(rng, G().arrayBits));
    const Bits ues = RandomBits(rng, G().uesBits);
    const Bits cfg = RandomBits(rng, G().cfgBits);
    const Bits pes = RandomBits(rng, G().pesBits);

    drive_->PowerDown(); // the resting state, as a program starts
    drive_->PowerUp(true);
    for (int r = 0; r < G().arrayRows; ++r)
        drive_->ProgramRow(r, rows[static_cast<size_t>(r)]);
    drive_->ProgramRow(G().uesRow, ues);
    drive_->ProgramConfig(G().cfgRow, cfg);
    drive_->ProgramRow(G().pesRow, pes);
    drive_->PowerDown();
    ExpectClean();

    for (int r = 0; r < G().arrayRows; ++r)
        ASSERT_EQ(board_->ArrayRow(r), rows[static_cast<size_t>(r)]) << "row " << r;
    EXPECT_EQ(board_->UesRow(), ues);
    EXPECT_EQ(board_->ConfigRow(), cfg);
    EXPECT_EQ(board_->SignatureRow(), pes);

    drive_->PowerUp(false);
    for (int r = 0; r < G().arrayRows; ++r)
        ASSERT_EQ(drive_->ReadRow(r, G().arrayBits), rows[static_cast<size_t>(r)]) << "row " << r;
    EXPECT_EQ(drive_->ReadRow(G().uesRow, G().uesBits), ues);
    EXPECT_EQ(drive_->ReadConfig(G().cfgRow, G().cfgBits), cfg);
    EXPECT_EQ(drive_->ReadRow(G().pesRow, G().pesBits), pes);
    // Past the end of a row SDOUT stays low.
    EXPECT_EQ(drive_->Receive(), 0);
    drive_->PowerDown();
    ExpectClean();

    // Every programming pulse was recorded with its row, P/V high, VPP on and its width.
    int programmed = 0;
    for (const board::Pulse& p : board_->Pulses()) {
        if (!p.pv) continue;
        ++programmed;
        EXPECT_TRUE(p.vpp && p.powered);
        EXPECT_GE(p.widthMicros, 10000u);
        EXPECT_LE(p.widthMicros, 10002u);
    }
    EXPECT_EQ(programmed, G().arrayRows + 3);
    EXPECT_EQ(board_->Pulses().front().row, 0);
    EXPECT_EQ(board_->Pulses().front().serial, Is22V10(GetParam()));
}

TEST_P(BoardTest, NewChipAnswersWithItsTypesSignature) {
    drive_->PowerUp(false);
    const Bits bits = drive_->ReadRow(G().pesRow, G().pesBytes * 8);
    drive_->PowerDown();
    ExpectClean();
    std::vector<uint8_t> pes(static_cast<size_t>(G().pesBytes), 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) pes[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
    EXPECT_EQ(pes, board_->Signature());
    auto text = [&](int hi, int lo) {
        std::string s;
        for (int k = hi; k >= lo; --k)
            s += static_cast<char>(pes[static_cast<size_t>(k)]);
        return s;
    };
    switch (GetParam()) {
    case ChipType::GAL16V8:
        EXPECT_EQ(pes[2], 0x1A);
        EXPECT_EQ(pes[3], 0xA1);
        break;
    case ChipType::GAL20V8:
        EXPECT_EQ(pes[2], 0x20);
        EXPECT_EQ(pes[3], 0xA1);
        break;
    case ChipType::GAL22V10:
        EXPECT_EQ(pes[2], 0x48);
        EXPECT_EQ(pes[3], 0xA1);
        break;
    case ChipType::ATF16V8B:
        EXPECT_EQ(text(7, 1), "TF16V8B");
        break;
    case ChipType::ATF22V10B:
        EXPECT_EQ(text(9, 1), "ATF22V10B");
        break;
    case ChipType::ATF22V10C:
        EXPECT_EQ(text(9, 1), "ATF22V10C");
        break;
    }
    // Every other cell of a new chip is erased.
    EXPECT_EQ(board_->ArrayRow(0), Bits(static_cast<size_t>(G().arrayBits), 1));
    EXPECT_EQ(board_->ConfigRow(), Bits(static_cast<size_t>(G().cfgBits), 1));
}

TEST_P(BoardTest, SecurityHidesRowsAndEraseClearsItEraseAllAlsoTheSignature) {
    const Bits zeros(static_cast<size_t>(G().arrayBits), 0);
    const std::vector<uint8_t> blankPes = board_->Signature();
    drive_->PowerUp(true);
    drive_->ProgramRow(3, zeros);
    drive_->Command(G().securityRow, Is22V10(GetParam()));
    drive_->PowerDown();
    ExpectClean();
    ASSERT_TRUE(board_->Security());

    // Array, UES and configuration read 0; the signature stays readable.
    drive_->PowerUp(false);
    EXPECT_EQ(drive_->ReadRow(5, G().arrayBits), zeros);
    EXPECT_EQ(drive_->ReadRow(G().uesRow, 8), Bits(8, 0));
    EXPECT_EQ(drive_->ReadConfig(G().cfgRow, 8), Bits(8, 0));
    EXPECT_EQ(drive_->ReadRow(G().pesRow, 64),
              Bits(board_->SignatureRow().begin(), board_->SignatureRow().begin() + 64));
    drive_->PowerDown();

    drive_->PowerUp(true);
    drive_->Command(G().eraseRow, false);
    drive_->PowerDown();
    EXPECT_FALSE(board_->Security());
    EXPECT_EQ(board_->ArrayRow(3), Bits(static_cast<size_t>(G().arrayBits), 1));
    EXPECT_EQ(board_->Signature(), blankPes);

    drive_->PowerUp(true);
    drive_->Command(G().eraseAllRow, false);
    drive_->PowerDown();
    EXPECT_EQ(board_->SignatureRow(), Bits(static_cast<size_t>(G().pesBits), 1));
    ExpectClean();
    for (const board::Pulse& p : board_->Pulses()) {
        if (p.row == G().eraseRow && !p.serial) {
            EXPECT_GE(p.widthMicros, 100000u);
        }
    }
}

TEST_P(BoardTest, UnpoweredChipIgnoresLinesAndReadsLow) {
    drive_->PowerUp(true);
    drive_->ProgramRow(0, Bits(static_cast<size_t>(G().arrayBits), 0));
    drive_->PowerDown();
    drive_->PowerUp(false);
    drive_->ReadRow(1, 0); // row 1 is erased: SDOUT high
    EXPECT_EQ(drive_->Sdout(), 1);
    EXPECT_EQ(inp(kBase + 1), 0x7F);
    drive_->PowerDown();
    EXPECT_EQ(drive_->Sdout(), 0);
    EXPECT_EQ(inp(kBase + 1), 0x3F);
    ExpectClean();
}

// Raw register bytes: the lines each byte means at the connector.
TEST(BoardLines, RegisterBytesGiveConnectorLevels) {
    EmulatedBoard b(ChipType::GAL16V8);
    struct Case {
        uint8_t control;
        bool vcc, vpp, pv, stb;
    } cases[] = {
        {0x06, false, false, true, true}, // resting
        {0x0A, true, false, false, true}, // powered for reading
        {0x08, true, true, false, true},  // powered for programming
        {0x01, true, true, true, false},  // all control bits clear but STROBE's
        {0x04, false, true, true, true},  // the value before any write
    };
    for (const Case& c : cases) {
        b.SetRegisters(0x00, c.control);
        const board::Lines l = b.CurrentLines();
        EXPECT_EQ(l.vcc, c.vcc) << int(c.control);
        EXPECT_EQ(l.vpp, c.vpp) << int(c.control);
        EXPECT_EQ(l.pv, c.pv) << int(c.control);
        EXPECT_EQ(l.stb, c.stb) << int(c.control);
    }
    b.SetRegisters(0xFE, 0x06);
    EXPECT_EQ(b.CurrentLines().row, 63);
    EXPECT_TRUE(b.CurrentLines().sclk);
    EXPECT_FALSE(b.CurrentLines().sdin);
}

// The program's own sequences as raw bytes: first power-down after start, power-up for
// writing, power-down. None breaks a rule.
TEST(BoardRules, ProgramsStartPowerUpAndPowerDownBreakNothing) {
    clockctl::UseVirtualClock(0);
    EmulatedBoard b(ChipType::GAL22V10);
    struct Write {
        char reg;
        uint8_t value;
        int waitMs;
    } seq[] = {
        // first power-down from the initial shadows
        {'C', 0x0C, 0},
        {'D', 0x7E, 0},
        {'D', 0x7F, 0},
        {'C', 0x0E, 2},
        {'C', 0x06, 0},
        {'C', 0x06, 0},
        // power-up for writing
        {'C', 0x06, 0},
        {'C', 0x0E, 0},
        {'D', 0x7F, 0},
        {'D', 0x7F, 0},
        {'D', 0xFF, 0},
        {'C', 0x0E, 0},
        {'C', 0x0A, 100},
        {'D', 0x7F, 0},
        {'C', 0x08, 20},
        // power-down
        {'C', 0x0A, 0},
        {'D', 0x7F, 0},
        {'D', 0x7F, 0},
        {'C', 0x0E, 0},
        {'C', 0x06, 2},
        {'C', 0x06, 0},
    };
    for (const Write& w : seq) {
        if (w.reg == 'C')
            b.WriteControl(w.value);
        else
            b.WriteData(w.value);
        clockctl::AdvanceMicros(static_cast<uint64_t>(w.waitMs) * 1000);
    }
    EXPECT_TRUE(b.Rules().empty()) << b.RulesText();
    EXPECT_TRUE(b.Pulses().empty());
    EXPECT_FALSE(b.CurrentLines().vcc);
}

TEST(BoardRules, EachBrokenRuleIsDetected) {
    using Seq = void (*)(Driver&);
    struct Case {
        const char* name;
        Seq run;
        Rule want;
    } cases[] = {
        {"VPP before VCC", [](Driver& d) { d.PowerDown(), d.Vpp(true); }, Rule::VppWithoutVcc},
        {"VCC on under VPP left on at start", [](Driver& d) { d.Vcc(true); }, Rule::VppWithoutVcc},
        {"VCC off with VPP on",
         [](Driver& d) { d.PowerDown(), d.PowerUp(true), d.Wait(5), d.Vcc(false); },
         Rule::VccOffUnderVpp},
        {"program pulse without VPP",
         [](Driver& d) { d.PowerDown(), d.PowerUp(false), d.Pv(true), d.Strobe(10); },
         Rule::ProgramWithoutVpp},
        {"SCLK pulse unpowered", [](Driver& d) { d.PowerDown(), d.Sclk(true), d.Sclk(false); },
         Rule::ClockWhileUnpowered},
        {"STB pulse unpowered", [](Driver& d) { d.PowerDown(), d.Strobe(2); },
         Rule::ClockWhileUnpowered},
        {"VCC dropped mid-clock",
         [](Driver& d) {
             d.PowerDown(), d.PowerUp(false), d.Sclk(true), d.PowerDown(), d.Sclk(false);
         },
         Rule::ClockWhileUnpowered},
    };
    for (const Case& c : cases) {
        clockctl::UseVirtualClock(0);
        portio::DetachAllPorts();
        EmulatedBoard b(ChipType::GAL16V8);
        b.Attach(kBase);
        Driver d(ChipType::GAL16V8);
        c.run(d);
        ASSERT_EQ(b.Rules().size(), 1u) << c.name << "\n" << b.RulesText();
        EXPECT_EQ(b.Rules()[0].rule, c.want) << c.name;
    }
    portio::DetachAllPorts();
}

// What sets the ATF22V10C apart: the 20th configuration bit comes from SDIN, the closing pulse
// at 59 is accepted, and a row with a wrong bit count is noted.
TEST(BoardAtf22v10c, ConfigLastBitOnSdinAndClosingPulse) {
    clockctl::UseVirtualClock(0);
    portio::DetachAllPorts();
    EmulatedBoard b(ChipType::ATF22V10C);
    b.Attach(kBase);
    Driver d(ChipType::ATF22V10C);
    Bits cfg(20, 0);
    cfg[19] = 1;
    cfg[18] = 1;
    d.PowerUp(true);
    d.ProgramConfig(16, cfg);
    d.Row(0), d.Address(59), d.Pv(true), d.Strobe(10), d.Pv(false);
    d.PowerDown();
    EXPECT_EQ(b.ConfigRow(), cfg);
    EXPECT_TRUE(b.Anomalies().empty()) << b.Anomalies().front();
    EXPECT_TRUE(b.Rules().empty()) << b.RulesText();
    EXPECT_EQ(b.Pulses().back().row, 59);
    EXPECT_TRUE(b.Pulses().back().serial);

    d.PowerUp(true);
    d.ProgramRow(7, Bits(131, 0));
    d.PowerDown();
    ASSERT_EQ(b.Anomalies().size(), 1u);
    EXPECT_NE(b.Anomalies()[0].find("131 bits"), std::string::npos) << b.Anomalies()[0];
    portio::DetachAllPorts();
}

// A write that raises SCLK in the same byte as it changes SDIN shifts the old level.
TEST(BoardShift, DataMustStandBeforeTheClockEdge) {
    clockctl::UseVirtualClock(0);
    EmulatedBoard b(ChipType::GAL16V8);
    b.SetRegisters(0x7F, 0x06);
    for (uint8_t c : {0x0E, 0x0A, 0x08})
        b.WriteControl(c); // VCC, then VPP
    b.WriteControl(0x00);  // P/V high
    b.WriteData(0x00);     // row 0, SDIN low, SCLK low
    for (int i = 0; i < 64; ++i) {
        b.WriteData(0x81); // SDIN high together with the rising edge: shifts the old 0
        b.WriteData(0x00);
    }
    b.WriteControl(0x01), b.WriteControl(0x00);
    EXPECT_EQ(b.ArrayRow(0), Bits(64, 0));
    EXPECT_TRUE(b.Rules().empty()) << b.RulesText();
}

// Each fault changes what the chip sees or what the port reads, and none of them is taken for a
// rule broken by the program, which drives the same lines as ever.
TEST(BoardFaults, EachFaultActsOnTheChipAloneAndIsNoRuleOfTheProgram) {
    struct Case {
        const char* fault;
        int readBit; // what row 3's bit 0 reads after programming the row with zeros
        bool pesAnswers;
    };
    const Case cases[] = {
        {"VPP=0", 1, true},   {"PV=0", 1, true},     {"SDIN=1", 1, true}, {"SDOUT=1", 1, false},
        {"SDOUT=0", 0, false}, {"empty", 1, false},  {"reversed", 0, false},
        {"VCC=0", 0, false},  {"SDIN=0", 0, true},
    };
    for (const Case& c : cases) {
        clockctl::UseVirtualClock(0);
        EmulatedBoard b(ChipType::GAL16V8);
        board::Faults faults;
        std::string error;
        ASSERT_TRUE(board::AddFault(c.fault, &faults, &error)) << error;
        b.SetFaults(faults);
        b.Attach(kBase);
        Driver d(ChipType::GAL16V8);
        d.PowerUp(true);
        d.ProgramRow(3, Bits(64, 0));
        EXPECT_EQ(d.ReadRow(3, 1), Bits(1, static_cast<uint8_t>(c.readBit))) << c.fault;
        const Bits pes = d.ReadRow(b.Geo().pesRow, 64);
        EXPECT_EQ(pes == b.SignatureRow(), c.pesAnswers) << c.fault;
        d.PowerDown();
        portio::DetachAllPorts();
        EXPECT_TRUE(b.Rules().empty()) << c.fault << ": " << b.RulesText();
    }
}

// A weak pulse leaves cells erased by chance, the same cells for the same seed.
TEST(BoardFaults, WeakCellsDependOnTheSeedAlone) {
    auto programmed = [](uint64_t seed) {
        clockctl::UseVirtualClock(0);
        EmulatedBoard b(ChipType::GAL16V8);
        board::Faults faults;
        faults.weak = 0.25;
        faults.seed = seed;
        b.SetFaults(faults);
        b.Attach(kBase);
        Driver d(ChipType::GAL16V8);
        d.PowerUp(true);
        for (int r = 0; r < 8; ++r)
            d.ProgramRow(r, Bits(64, 0));
        d.PowerDown();
        portio::DetachAllPorts();
        Bits cells;
        for (int r = 0; r < 8; ++r)
            cells.insert(cells.end(), b.ArrayRow(r).begin(), b.ArrayRow(r).end());
        return cells;
    };
    const Bits first = programmed(7);
    const long erased = std::count(first.begin(), first.end(), 1);
    EXPECT_GT(erased, 64);  // about a quarter of 512
    EXPECT_LT(erased, 200);
    EXPECT_EQ(programmed(7), first);
    EXPECT_NE(programmed(8), first);
}

TEST(BoardFaults, SpecsParseOrSayWhatIsAccepted) {
    board::Faults f;
    std::string error;
    for (const char* good : {"ROW5=1", "sclk=0", "weak=0.5", "row5=1", "weak=0.5", "REVERSED"})
        EXPECT_TRUE(board::AddFault(good, &f, &error)) << good;
    EXPECT_EQ(board::FaultsText(f), "SCLK=0 ROW5=1 weak=0.5 (seed 1) reversed");
    // A line at both levels, two rates, a socket empty and holding a chip: never the last wins.
    for (const char* contrary : {"ROW5=0", "SCLK=1", "weak=1", "empty"}) {
        EXPECT_FALSE(board::AddFault(contrary, &f, &error)) << contrary;
        EXPECT_NE(error.find("contradicts --fault"), std::string::npos) << error;
    }
    EXPECT_EQ(board::FaultsText(f), "SCLK=0 ROW5=1 weak=0.5 (seed 1) reversed");
    for (const char* bad : {"ROW6=1", "VCC=2", "weak=0", "weak=1.5", "weak=x", "", "stuck"}) {
        EXPECT_FALSE(board::AddFault(bad, &f, &error)) << bad;
        EXPECT_NE(error.find("LINE=0 or LINE=1"), std::string::npos) << error;
    }
}

class ChipFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("board_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(ChipFileTest, ChipSurvivesSaveAndLoad) {
    for (ChipType type : board::kChipTypes) {
        board::Chip chip = board::BlankChip(type);
        std::mt19937 rng(static_cast<unsigned>(type));
        for (Bits& row : chip.array)
            row = RandomBits(rng, static_cast<int>(row.size()));
        chip.ues = RandomBits(rng, static_cast<int>(chip.ues.size()));
        chip.cfg = RandomBits(rng, static_cast<int>(chip.cfg.size()));
        chip.security = true;
        chip.stuck = {{5, 0}, {static_cast<int>(chip.array.size()) * 64 + 3, 1}};
        EmulatedBoard b(type);
        b.SetChip(chip);
        std::string error;
        ASSERT_TRUE(b.SaveChipFile(File("chip.txt"), &error)) << error;
        EmulatedBoard other(ChipType::GAL16V8);
        ASSERT_TRUE(other.LoadChipFile(File("chip.txt"), &error)) << error;
        EXPECT_EQ(other.Type(), type);
        EXPECT_EQ(other.GetChip().array, chip.array);
        EXPECT_EQ(other.UesRow(), chip.ues);
        EXPECT_EQ(other.ConfigRow(), chip.cfg);
        EXPECT_EQ(other.SignatureRow(), chip.pes);
        EXPECT_TRUE(other.Security());
        ASSERT_EQ(other.GetChip().stuck.size(), 2u);
        EXPECT_EQ(other.GetChip().stuck[1].fuse, chip.stuck[1].fuse);
        EXPECT_EQ(other.GetChip().stuck[1].value, 1);
    }
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A save inside an operation would stretch the pulse it follows by a file write and an fsync;
// the chip file is written when VCC goes off, or when the port is closed while powered (a
// program that ends without its power-down).
TEST_F(ChipFileTest, ChipFileIsWrittenAtPowerDownAndNeverInsideAnOperation) {
    clockctl::UseVirtualClock(0);
    portio::DetachAllPorts();
    const std::string path = File("c.chip");
    const std::string blank = board::ChipFileText(board::BlankChip(ChipType::GAL22V10));
    Bits row(132, 0);
    row[5] = 1;
    {
        EmulatedBoard b(ChipType::GAL22V10);
        std::string error;
        ASSERT_TRUE(b.UseChipFile(path, &error)) << error; // new: written at once
        EXPECT_EQ(FileBytes(path), blank);
        b.Attach(kBase);
        Driver d(ChipType::GAL22V10);
        d.PowerUp(true);
        d.ProgramRow(9, row);
        d.ProgramRow(10, row);
        EXPECT_EQ(FileBytes(path), blank) << "written inside the operation";
        d.PowerDown();
        EXPECT_EQ(b.ArrayRow(9), row);
        const std::string afterPowerDown = FileBytes(path);
        EXPECT_EQ(afterPowerDown, board::ChipFileText(b.GetChip()));

        d.PowerUp(true);
        d.ProgramRow(11, row);
        EXPECT_EQ(FileBytes(path), afterPowerDown) << "written inside the operation";
        portio::DetachAllPorts(); // ends powered: the close saves
        EXPECT_EQ(FileBytes(path), board::ChipFileText(b.GetChip()));
    }
    EmulatedBoard reloaded(ChipType::GAL16V8);
    std::string error;
    ASSERT_TRUE(reloaded.UseChipFile(path, &error)) << error; // exists: loaded
    EXPECT_EQ(reloaded.Type(), ChipType::GAL22V10);
    EXPECT_EQ(reloaded.ArrayRow(9), row);
    EXPECT_EQ(reloaded.ArrayRow(11), row);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

// Two runs on one chip file would write one chip over the other: the second is refused at
// once, also after the first replaced the file (the lock goes with the new file), and may
// take it when the first is gone. A file that is no regular file never blocks the run.
TEST_F(ChipFileTest, AChipFileIsHeldByOneRunAtATime) {
    clockctl::UseVirtualClock(0);
    portio::DetachAllPorts();
    const std::string path = File("s.chip");
    const std::string inUse = "the chip file " + path + " is in use by another run";
    std::string error;
    auto first = std::make_unique<EmulatedBoard>(ChipType::GAL16V8);
    ASSERT_TRUE(first->UseChipFile(path, &error)) << error;
    EmulatedBoard second(ChipType::GAL16V8);
    EXPECT_FALSE(second.UseChipFile(path, &error));
    EXPECT_EQ(error, inUse);

    board::Chip changed = first->GetChip();
    changed.array[3].assign(64, 0);
    first->SetChip(changed); // replaces the file
    EXPECT_FALSE(second.UseChipFile(path, &error));
    EXPECT_EQ(error, inUse);

    first.reset();
    ASSERT_TRUE(second.UseChipFile(path, &error)) << error;
    EXPECT_EQ(second.ArrayRow(3), Bits(64, 0));

    // A link to a chip file not made yet: the file is made where it points, and held.
    const std::string link = File("link.chip");
    std::filesystem::create_symlink("new.chip", link);
    EmulatedBoard linked(ChipType::GAL20V8);
    ASSERT_TRUE(linked.UseChipFile(link, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileBytes(File("new.chip")),
              board::ChipFileText(board::BlankChip(ChipType::GAL20V8)));
    EmulatedBoard late(ChipType::GAL20V8);
    EXPECT_FALSE(late.UseChipFile(link, &error));
    EXPECT_EQ(error, "the chip file " + link + " is in use by another run");

    // An empty file is one a run made and had not yet written (it lost the file to this one
    // in that instant, or was killed): this run makes it a blank chip, and holds it.
    const std::string empty = File("empty.chip");
    std::ofstream{empty};
    EmulatedBoard maker(ChipType::ATF16V8B);
    ASSERT_TRUE(maker.UseChipFile(empty, &error)) << error;
    EXPECT_EQ(FileBytes(empty), board::ChipFileText(board::BlankChip(ChipType::ATF16V8B)));
    EXPECT_FALSE(late.UseChipFile(empty, &error));
    EXPECT_EQ(error, "the chip file " + empty + " is in use by another run");

    const std::string fifo = File("fifo.chip");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EmulatedBoard third(ChipType::GAL16V8);
    EXPECT_FALSE(third.UseChipFile(fifo, &error));
    EXPECT_EQ(error, fifo + " is not a regular file, so it cannot be a chip file");
}

// The same between two processes, as two runs meet: the second is refused at once (it does
// not wait for the first), and the chip the first holds is left as it was.
TEST_F(ChipFileTest, ASecondProcessIsRefusedAtOnceAndTheChipKept) {
    const std::string path = File("shared.chip");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EmulatedBoard holder(ChipType::ATF22V10C);
        std::string error;
        const char ok = holder.UseChipFile(path, &error) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1); // until the parent has tried
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const std::string held = FileBytes(path);
    EmulatedBoard second(ChipType::GAL16V8);
    std::string error;
    EXPECT_FALSE(second.UseChipFile(path, &error));
    EXPECT_EQ(error, "the chip file " + path + " is in use by another run");
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(FileBytes(path), held);
    ASSERT_TRUE(second.UseChipFile(path, &error)) << error; // the holder is gone
    EXPECT_EQ(second.Type(), ChipType::ATF22V10C);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

// Replacing the file keeps what the user made of it: its mode, and a symbolic link stays a
// link to the file that is replaced; the temporary beside it never takes another's name.
TEST_F(ChipFileTest, ReplacingKeepsTheModeAndFollowsALink) {
    const std::string real = File("real.chip");
    const std::string link = File("link.chip");
    board::Chip chip = board::BlankChip(ChipType::GAL20V8);
    std::string error;
    ASSERT_TRUE(board::WriteChipFile(real, chip, &error)) << error;
    std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, link);
    // A name of the old fixed form belongs to someone else: the temporary has a name of its own.
    std::ofstream(real + ".tmp") << "not ours";
    chip.security = true;
    ASSERT_TRUE(board::WriteChipFile(link, chip, &error)) << error;
    EXPECT_EQ(FileBytes(real + ".tmp"), "not ours");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(FileBytes(real), board::ChipFileText(chip));
}

TEST_F(ChipFileTest, BadFileGivesLineAndWhatIsWrong) {
    const std::string good = board::ChipFileText(board::BlankChip(ChipType::GAL16V8));
    auto replaceLine = [&](int lineNo, const std::string& with) {
        std::string out;
        std::istringstream in(good);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            out += (n == lineNo ? with : line) + "\n";
        return out;
    };
    const std::string ones64(64, '1');
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        {"", "empty"},
        {"type GAL99V9\n", ":1: unknown chip type \"GAL99V9\""},
        {"row 0 1\n", ":1: expected \"type NAME\" first"},
        {replaceLine(3, "row 1 " + ones64.substr(1)),
         ":3: row 1 has 63 bits; the GAL16V8 holds 64"},
        {replaceLine(3, "row 1 " + ones64.substr(1) + "x"), ":3: row 1: bit 63 is 'x'"},
        {replaceLine(3, "row 0 " + ones64), ":3: row 0 appears twice"},
        {replaceLine(3, "row 40 " + ones64), ":3: row 40 is not a row of the GAL16V8"},
        {replaceLine(3, "fuse 1 0"), ":3: unknown line \"fuse 1 0\""},
        {replaceLine(3, ""), "row 1 is missing"},
        {replaceLine(37, "security 2"), ":37: expected \"security 0\" or \"security 1\""},
        {good + "row 3 " + ones64 + "\n", ":38: only stuck lines may follow the security line"},
        {good + "stuck 2194 0\n", ":38: fuse 2194 is not a fuse of the GAL16V8 (0-2193)"},
        {good + "stuck 12 2\n", ":38: expected \"stuck FUSE 0\" or \"stuck FUSE 1\""},
        {good + "stuck 12 1\nstuck 12 0\n", ":39: fuse 12 is stuck twice"},
    };
    for (const Case& c : cases) {
        const std::string path = File("bad.chip");
        std::ofstream(path) << c.text;
        EmulatedBoard b(ChipType::ATF22V10B);
        std::string error;
        EXPECT_FALSE(b.LoadChipFile(path, &error)) << c.want;
        EXPECT_NE(error.find(c.want), std::string::npos)
            << "want: " << c.want << "\ngot: " << error;
        EXPECT_EQ(error.rfind(path, 0), 0u) << error; // names the file
        EXPECT_EQ(b.Type(), ChipType::ATF22V10B);     // the chip is kept
    }
    std::string error;
    EmulatedBoard b(ChipType::GAL16V8);
    EXPECT_FALSE(b.LoadChipFile(File("none.chip"), &error));
    EXPECT_NE(error.find("Cannot open the chip file"), std::string::npos) << error;
}

TEST(BoardTypes, NamesParseBack) {
    for (ChipType t : board::kChipTypes)
        EXPECT_EQ(board::ParseChipType(board::ChipTypeName(t)), t);
    EXPECT_FALSE(board::ParseChipType("gal16v8"));
    EXPECT_FALSE(board::ParseChipType("UNKNOWN"));
}

} // namespace
