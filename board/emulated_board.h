// The emulated programmer board with a chip in its socket: a parallel-port device like ppdev
// and direct, chosen by name, that turns the register bytes written to it into the levels on
// the connector and lets the chip react on edges (a rising SCLK shifts, the end of an STB
// pulse acts). It also watches the lines like a careful engineer with a scope: every STB pulse
// is recorded and every electrical rule broken is listed, so a test can assert the list empty.
//
// Lines at the connector, from the register bytes through the wiring table (port/wiring.h):
// VCC on while INIT is low, VPP on while AUTOFEED is high, P/V is SELECT IN (high: program),
// STB is STROBE, SCLK D7, SDIN D0, row lines D1..D6; STROBE, AUTOFEED and SELECT IN are inverted
// by the port. SDOUT drives ACK. The other status inputs are unconnected and float high; BUSY
// is inverted by the port, so an idle board reads 0x3F, or 0x7F with SDOUT high.
//
// Before the first write the board takes the registers to hold data 0x00 and control 0x04, the
// values the program's shadows start with (all four control lines high: VCC off, VPP on).
//
// Electrical rules, checked on every register write (the write rules are the table in
// port/power_rules.h, which the port layer's interlock holds every real port to):
//   VppWithoutVcc        a write leaves VPP on while VCC was off before it and VPP was off
//                        before it (VPP switched on before VCC or together with it), or a write
//                        switches VCC on while VPP was already on. VPP that is on from the
//                        board's first state, while nothing is powered, is not a rule broken
//                        until VCC comes on under it.
//   VccOffUnderVpp       a write switches VCC off while VPP was on before it (also when the
//                        same write switches VPP off: VPP must go first).
//   ProgramWithoutVpp    an STB pulse with the chip powered, P/V high at any time during it and
//                        VPP off at any time during it.
//   ClockWhileUnpowered  a clock pulse that ends while VCC is off: SCLK falling, or STB rising,
//                        with VCC off. A line merely set before power-up is not a pulse: SCLK
//                        raised before VCC and lowered after it breaks nothing.
//
// The chip, while VCC is on: each rising SCLK shifts SDIN in (the level before that write) and
// moves SDOUT to the next bit of the row loaded for reading (0 past its end or with no row).
// At the end of an STB pulse that was powered throughout, with the lines as they stand then:
// the address is the row lines, or on the 22V10 chips with the row lines at 0 the serial
// address behind the data (see Addressing). P/V low loads that row for reading; P/V high with
// VPP on programs the row with the bits shifted before the address (a wider shift keeps the
// last bits, a narrower one leaves the cells not reached as they were; both are anomalies),
// erases, or sets the security fuse (16V8/20V8: row 61 on the row lines; 22V10: serial 61, on
// the ATF22V10C serial 60 or 61, since its sequence drives SDIN, address bit 0, low). The
// ATF22V10C's closing pulse at serial 59 with no data does nothing and is no anomaly. Every
// pulse empties the shift register and ends any read; power-up and power-down empty it too.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/chip.h"
#include "board/chip_file.h"
#include "board/chip_types.h"
#include "board/faults.h"
#include "port/io.h"
#include "port/power_rules.h"
#include "port/wiring.h"

namespace board {

// The device lines as the chip sees them: vcc and vpp true while on, the others true while high.
struct Lines {
    bool vcc = false, vpp = false, pv = false, stb = false, sclk = false, sdin = false;
    int row = 0; // the six row lines
    bool sdout = false;
};

// The rules and their table are the port layer's too (port/power_rules.h): its interlock refuses
// what this board reports.
using Rule = powerrules::Rule;
using powerrules::RuleName;

struct BrokenRule {
    Rule rule;
    uint64_t micros;    // clock time of the write that broke it
    std::string detail; // a sentence: what happened
};

// One STB pulse, low then high. The chip acts at its end, on the lines as they stand then.
struct Pulse {
    int row = -1;         // the address acted on; -1 when a serial address was not complete
    bool serial = false;  // the address was shifted in (22V10 chips with row lines at 0)
    bool pv = false;      // P/V at the end (high: program)
    bool vpp = false;     // VPP at the end
    bool powered = false; // VCC on from the start of the pulse to its end
    int dataBits = 0;     // bits shifted in before the address since the previous pulse
    uint64_t startMicros = 0;
    uint64_t widthMicros = 0;
};

class EmulatedBoard {
  public:
    explicit EmulatedBoard(ChipType type = ChipType::GAL16V8);
    ~EmulatedBoard(); // saves a chip not yet saved
    EmulatedBoard(const EmulatedBoard&) = delete;
    EmulatedBoard& operator=(const EmulatedBoard&) = delete;

    // The port device ("virtual") and its context; Attach serves `base` with this board.
    static const PortDevice* Device();
    void* Context() { return this; }
    void Attach(uint16_t base = 0x378);

    // What the port device's functions do.
    void WriteData(uint8_t value);
    void WriteControl(uint8_t value);
    uint8_t ReadStatus() const;
    // Sets what the registers hold without any edge or rule (a board plugged into a port
    // that already holds these bytes).
    void SetRegisters(uint8_t data, uint8_t control);
    uint8_t DataRegister() const { return data_; }
    uint8_t ControlRegister() const { return control_; }
    Lines CurrentLines() const;

    // Faults of the board and the socket (board/faults.h): from the next access on, the chip
    // sees the lines as the faults leave them.
    void SetFaults(const Faults& faults);
    const Faults& GetFaults() const { return faults_; }

    // The chip in the socket.
    ChipType Type() const { return chip_.type; }
    const ChipGeometry& Geo() const { return Geometry(chip_.type); }
    const Chip& GetChip() const { return chip_; }
    void SetChip(const Chip& chip); // saves when a chip file is set
    void NewChip(ChipType type);    // a blank chip of the type
    const Bits& ArrayRow(int row) const { return chip_.array.at(static_cast<size_t>(row)); }
    const Bits& UesRow() const { return chip_.ues; }
    const Bits& ConfigRow() const { return chip_.cfg; }
    const Bits& SignatureRow() const { return chip_.pes; }
    std::vector<uint8_t> Signature() const { return SignatureBytes(chip_); }
    bool Security() const { return chip_.security; }

    // Records, oldest first.
    const std::vector<Pulse>& Pulses() const { return pulses_; }
    const std::vector<BrokenRule>& Rules() const { return rules_; }
    // Protocol surprises that are no electrical fault but that a good program does not cause:
    // a row programmed with a bit count other than its width, a pulse at an address that
    // names nothing on this chip, a pulse begun before VCC came on.
    const std::vector<std::string>& Anomalies() const { return anomalies_; }
    std::string RulesText() const; // one line per broken rule, for test failure messages
    void ResetRecords();

    // Chip file. Load replaces the chip (type included) and sets the file for saving; Save
    // writes the chip; SetChipFile names the file changes are saved to ("" for none).
    // UseChipFile locks the file for the board's life (refused while another run holds it),
    // loads it when it exists and otherwise writes the current chip there. Changes made by
    // the chip's own pulses are saved when VCC goes off, or, inside an operation the power
    // sequencing announced (port/operation.h), after the power-down's last access, and when
    // the port device is closed; never between two accesses of an operation or inside one of
    // its waits. SetChip saves at once unless powered.
    bool LoadChipFile(const std::string& path, std::string* error);
    bool SaveChipFile(const std::string& path, std::string* error) const;
    void SetChipFile(const std::string& path) { chipFile_ = path; }
    bool UseChipFile(const std::string& path, std::string* error);
    const std::string& ChipFile() const { return chipFile_; }
    bool ChipFileInUse() const { return lock_.HeldElsewhere(); } // why UseChipFile failed
    const std::string& SaveError() const { return saveError_; }  // last failed save, or ""
    void SaveIfChanged();

  private:
    void Break(Rule rule, std::string detail);
    void BreakRules(uint8_t data, uint8_t control);
    void Note(std::string what);
    void PowerOn();
    void PowerOff();
    void EndPulse(const Lines& now);
    void Read(int row, bool serial);
    void Program(int row, bool serial, Bits data, bool sdin);
    void Store(Bits& target, const char* what, int row, const Bits& data);
    void Changed();
    bool Sdout() const;
    Lines ChipSide(uint8_t data, uint8_t control) const;
    bool ChipSideDiffers() const;

    Chip chip_;
    uint8_t data_ = 0x00;
    uint8_t control_ = wiring::AllHigh(wiring::Register::Control);

    Bits shifted_; // SDIN levels shifted in since power-up or the last pulse
    Bits out_;     // the row loaded for reading
    size_t outIndex_ = 0;

    bool pulseOpen_ = false;
    bool pulsePowered_ = false;
    bool pulsePvHigh_ = false;
    bool pulseVppOff_ = false;
    uint64_t pulseStart_ = 0;

    std::vector<Pulse> pulses_;
    std::vector<BrokenRule> rules_;
    std::vector<std::string> anomalies_;

    Faults faults_;
    std::mt19937_64 weakCells_;

    std::string chipFile_;
    ChipFileLock lock_;
    bool unsaved_ = false; // the chip differs from its chip file
    std::string saveError_;
};

} // namespace board
