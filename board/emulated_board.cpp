// The board's reaction to register writes: levels from bytes, edges from levels, the chip's
// action at the end of each STB pulse, and the rule checks. Everything the chip does is
// sampled when the edge arrives; a write that changes SDIN and raises SCLK at once shifts the
// level SDIN had before it, because data must stand before its clock edge.
#include "board/emulated_board.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "board/fuse_cells.h"
#include "platform/replace_file.h"
#include "port/clock.h"
#include "port/operation.h"
#include "port/power_rules.h"
#include "port/wiring.h"

namespace board {

namespace {

constexpr size_t kMaxShifted = 4096; // far more than any row; a runaway clock stays bounded

// The device lines from the register bytes, through the board's wiring (VCC on while INIT is
// low; STROBE, AUTOFEED and SELECT IN inverted by the port).
Lines LinesOf(uint8_t data, uint8_t control) {
    Lines l;
    l.vcc = wiring::On(control, wiring::VCC);
    l.vpp = wiring::On(control, wiring::VPP);
    l.pv = wiring::On(control, wiring::PV);
    l.stb = wiring::On(control, wiring::STB);
    l.sdin = wiring::On(data, wiring::SDIN);
    l.sclk = wiring::On(data, wiring::SCLK);
    l.row = wiring::RowOf(data);
    return l;
}

uint64_t Now() {
    return clockctl::PeekMicros();
}

bool OpenBoard(void*, std::string*) {
    return true;
}
// Boards that still exist: a test may drop a board that is still attached, and the port's
// later close must not reach it.
std::vector<const void*>& LiveBoards() {
    static auto* live = new std::vector<const void*>;
    return *live;
}

void CloseBoard(void* context) {
    if (std::find(LiveBoards().begin(), LiveBoards().end(), context) != LiveBoards().end())
        static_cast<EmulatedBoard*>(context)->SaveIfChanged();
}
void WriteDataTo(void* context, uint8_t value) {
    static_cast<EmulatedBoard*>(context)->WriteData(value);
}
void WriteControlTo(void* context, uint8_t value) {
    static_cast<EmulatedBoard*>(context)->WriteControl(value);
}
uint8_t ReadStatusFrom(void* context) {
    return static_cast<EmulatedBoard*>(context)->ReadStatus();
}

// The board lives in the program, out of the guard's reach: the guard notes what it would
// write, and the program makes those writes when it runs again.
GuardReach NotedByGuard(void*) {
    return GuardReach{GuardReach::Noted, -1};
}

const PortDevice kBoardDevice = {"virtual",      OpenBoard,      CloseBoard,     WriteDataTo,
                                 WriteControlTo, ReadStatusFrom, NotedByGuard};

} // namespace

EmulatedBoard::EmulatedBoard(ChipType type) : chip_(BlankChip(type)) {
    LiveBoards().push_back(this);
}

EmulatedBoard::~EmulatedBoard() {
    ForgetAfterPortOperation(this);
    SaveIfChanged();
    std::erase(LiveBoards(), static_cast<const void*>(this));
}

const PortDevice* EmulatedBoard::Device() {
    return &kBoardDevice;
}

void EmulatedBoard::Attach(uint16_t base) {
    portio::AttachPort(base, Device(), this);
}

Lines EmulatedBoard::CurrentLines() const {
    Lines l = LinesOf(data_, control_);
    l.sdout = Sdout();
    return l;
}

void EmulatedBoard::SetFaults(const Faults& faults) {
    faults_ = faults;
    weakCells_.seed(faults.seed);
}

// The lines at the socket: a stuck line holds its level whatever the register says, and a chip
// that is missing or turned round is never powered the right way.
Lines EmulatedBoard::ChipSide(uint8_t data, uint8_t control) const {
    Lines l = LinesOf(data, control);
    const auto hold = [this](FaultLine line, bool& level) {
        if (const std::optional<bool> stuck = faults_.Stuck(line)) level = *stuck;
    };
    hold(FaultLine::VCC, l.vcc);
    hold(FaultLine::VPP, l.vpp);
    hold(FaultLine::PV, l.pv);
    hold(FaultLine::STB, l.stb);
    hold(FaultLine::SCLK, l.sclk);
    hold(FaultLine::SDIN, l.sdin);
    for (int k = 0; k < 6; ++k) {
        const std::optional<bool> stuck =
            faults_.Stuck(static_cast<FaultLine>(static_cast<int>(FaultLine::ROW0) + k));
        if (stuck) l.row = *stuck ? (l.row | (1 << k)) : (l.row & ~(1 << k));
    }
    if (faults_.empty || faults_.reversed) l.vcc = false;
    return l;
}

// Whether the chip may see power or a pulse other than the program drove. The rules judged at
// the end of a pulse then say nothing about the program, and are not recorded.
bool EmulatedBoard::ChipSideDiffers() const {
    return faults_.Stuck(FaultLine::VCC) || faults_.Stuck(FaultLine::VPP) ||
           faults_.Stuck(FaultLine::PV) || faults_.Stuck(FaultLine::STB) || faults_.empty ||
           faults_.reversed;
}

bool EmulatedBoard::Sdout() const {
    if (const std::optional<bool> stuck = faults_.Stuck(FaultLine::SDOUT)) return *stuck;
    // Nothing drives an empty socket's SDOUT, and ACK floats high.
    if (faults_.empty) return true;
    const Lines l = ChipSide(data_, control_);
    return l.vcc && outIndex_ < out_.size() && out_[outIndex_] != 0;
}

uint8_t EmulatedBoard::ReadStatus() const {
    return wiring::WithHigh(wiring::kIdleStatus, wiring::SDOUT, Sdout());
}

void EmulatedBoard::SetRegisters(uint8_t data, uint8_t control) {
    data_ = data;
    control_ = control;
}

void EmulatedBoard::Break(Rule rule, std::string detail) {
    rules_.push_back({rule, Now(), std::move(detail)});
}

// Every rule of the table the write to these register bytes breaks, in the table's order.
void EmulatedBoard::BreakRules(uint8_t data, uint8_t control) {
    const powerrules::Levels before = powerrules::LevelsOf(data_, control_);
    const powerrules::Levels after = powerrules::LevelsOf(data, control);
    for (const powerrules::WriteRule& row : powerrules::kWriteRules)
        if (row.broken(before, after)) Break(row.rule, row.detail);
}

void EmulatedBoard::Note(std::string what) {
    anomalies_.push_back(std::move(what));
}

std::string EmulatedBoard::RulesText() const {
    std::string text;
    for (const BrokenRule& r : rules_)
        text += std::to_string(r.micros) + " us: " + RuleName(r.rule) + ": " + r.detail + "\n";
    return text;
}

void EmulatedBoard::ResetRecords() {
    pulses_.clear();
    rules_.clear();
    anomalies_.clear();
}

void EmulatedBoard::PowerOn() {
    shifted_.clear();
    out_.clear();
    outIndex_ = 0;
}

void EmulatedBoard::PowerOff() {
    shifted_.clear();
    out_.clear();
    outIndex_ = 0;
    pulsePowered_ = false;
    // Writing the file costs milliseconds (it is synced before it replaces the old one): inside
    // an operation it waits for the power-down's last access, never falling into the wait
    // between VPP off and VCC off or between two accesses. Lines driven outside an operation
    // (a test's, a guest's in the VM) are saved here, at VCC off.
    AfterPortOperation(this,
                       [](void* board) { static_cast<EmulatedBoard*>(board)->SaveIfChanged(); });
}

void EmulatedBoard::WriteData(uint8_t value) {
    // The rules are judged on what the program drives; the chip acts on what reaches it.
    BreakRules(value, control_);
    const Lines chipBefore = ChipSide(data_, control_);
    data_ = value;
    const Lines chipNow = ChipSide(data_, control_);
    if (!chipBefore.sclk && chipNow.sclk && chipNow.vcc) {
        shifted_.push_back(chipBefore.sdin ? 1 : 0);
        if (shifted_.size() > kMaxShifted) shifted_.erase(shifted_.begin());
        if (outIndex_ < out_.size()) ++outIndex_;
    }
}

void EmulatedBoard::WriteControl(uint8_t value) {
    BreakRules(data_, value);
    const Lines before = ChipSide(data_, control_);
    control_ = value;
    const Lines now = ChipSide(data_, control_);

    if (!before.vcc && now.vcc) PowerOn();
    if (before.vcc && !now.vcc) PowerOff();

    if (before.stb && !now.stb) {
        pulseOpen_ = true;
        pulseStart_ = Now();
        pulsePowered_ = now.vcc;
        pulsePvHigh_ = now.pv;
        pulseVppOff_ = !now.vpp;
    } else if (pulseOpen_ && !now.stb) {
        pulsePvHigh_ = pulsePvHigh_ || now.pv;
        pulseVppOff_ = pulseVppOff_ || !now.vpp;
    }
    if (!before.stb && now.stb) {
        if (pulseOpen_) {
            pulsePvHigh_ = pulsePvHigh_ || now.pv;
            pulseVppOff_ = pulseVppOff_ || !now.vpp;
        }
        EndPulse(now);
    }
}

void EmulatedBoard::EndPulse(const Lines& now) {
    Pulse p;
    p.pv = now.pv;
    p.vpp = now.vpp;
    p.startMicros = pulseOpen_ ? pulseStart_ : Now();
    p.widthMicros = Now() - p.startMicros;
    p.powered = pulseOpen_ && pulsePowered_ && now.vcc;
    p.row = now.row;
    const bool opened = pulseOpen_;
    pulseOpen_ = false;

    if (!now.vcc) { // a rule broken: the write told it (BreakRules)
        pulses_.push_back(p);
        return;
    }
    if (!p.powered) {
        Note(opened ? "STB pulse began before VCC came on; the chip ignored it"
                    : "STB rose without having fallen");
        pulses_.push_back(p);
        return;
    }
    if (pulsePvHigh_ && pulseVppOff_ && !ChipSideDiffers())
        Break(Rule::ProgramWithoutVpp,
              "STB pulse at row " + std::to_string(now.row) + " with P/V high and VPP off");

    // The address: the row lines, or on the 22V10 chips with the row lines at 0 the address
    // shifted in behind the data.
    const ChipGeometry& g = Geo();
    Bits data = shifted_;
    if (IsSerial(g) && now.row == 0) {
        p.serial = true;
        const size_t clocked = g.addressing == Addressing::SerialLsbFirst ? 6 : 5;
        if (data.size() < clocked) {
            p.row = -1;
            Note("STB pulse with the row lines at 0 and only " + std::to_string(data.size()) +
                 " bits shifted: no serial address");
        } else {
            const size_t first = data.size() - clocked;
            int address = 0;
            if (g.addressing == Addressing::SerialLsbFirst) {
                for (size_t k = 0; k < 6; ++k)
                    address |= data[first + k] << k;
            } else {
                for (size_t k = 0; k < 5; ++k)
                    address |= data[first + k] << (5 - k);
                address |= now.sdin ? 1 : 0;
            }
            data.resize(first);
            p.row = address;
        }
    }
    p.dataBits = static_cast<int>(data.size());
    shifted_.clear();
    out_.clear();
    outIndex_ = 0;
    pulses_.push_back(p);

    if (p.row < 0) return;
    if (!now.pv)
        Read(p.row, p.serial);
    else if (now.vpp && !pulseVppOff_)
        Program(p.row, p.serial, std::move(data), now.sdin);
}

void EmulatedBoard::Read(int row, bool serial) {
    const ChipGeometry& g = Geo();
    const Bits* source = nullptr;
    bool guarded = true;                         // hidden by the security fuse
    std::optional<Region> region;                // for the stuck cells; none in the signature
    const bool dataRow = !IsSerial(g) || serial; // where array, UES and signature rows come
    if (dataRow && row < g.arrayRows) {
        source = &chip_.array[static_cast<size_t>(row)];
        region = Region::Array;
    } else if (dataRow && row == g.uesRow) {
        source = &chip_.ues;
        region = Region::Ues;
    } else if (dataRow && row == g.pesRow) {
        source = &chip_.pes;
        guarded = false;
    } else if (!serial && row == g.cfgRow) {
        source = &chip_.cfg;
        region = Region::Config;
    }
    if (!source) {
        Note(std::string("read pulse at ") + (serial ? "serial address " : "row ") +
             std::to_string(row) + ": no row of the " + ChipTypeName(chip_.type));
        return;
    }
    out_ = *source;
    for (const StuckFuse& f : chip_.stuck) {
        const std::optional<Cell> cell = CellOfFuse(chip_, f.fuse);
        if (cell && region == cell->region && (cell->region != Region::Array || cell->row == row))
            out_.at(static_cast<size_t>(cell->bit)) = f.value;
    }
    if (guarded && chip_.security) std::fill(out_.begin(), out_.end(), 0);
}

void EmulatedBoard::Store(Bits& target, const char* what, int row, const Bits& data) {
    // A row takes exactly its width. More bits: the shift register keeps the last ones; fewer:
    // the cells not reached keep what they held.
    const size_t width = target.size();
    if (data.size() != width)
        Note(std::string(what) + " " + std::to_string(row) + " programmed with " +
             std::to_string(data.size()) + " bits; it takes " + std::to_string(width));
    const size_t skip = data.size() > width ? data.size() - width : 0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (size_t i = 0; i + skip < data.size(); ++i) {
        // A weak pulse leaves some cells it should program (0) erased (1).
        const bool stayErased = faults_.weak > 0 && data[i + skip] == 0 && target[i] != 0 &&
                                chance(weakCells_) < faults_.weak;
        if (!stayErased) target[i] = data[i + skip];
    }
    Changed();
}

void EmulatedBoard::Program(int row, bool serial, Bits data, bool sdin) {
    const ChipGeometry& g = Geo();
    const bool dataRow = !IsSerial(g) || serial;
    if (dataRow && row < g.arrayRows)
        return Store(chip_.array[static_cast<size_t>(row)], "row", row, data);
    if (dataRow && row == g.uesRow) return Store(chip_.ues, "UES row", row, data);
    if (dataRow && row == g.pesRow) return Store(chip_.pes, "signature row", row, data);
    if (!serial && row == g.cfgRow) {
        if (g.cfgLastBitOnSdin) data.push_back(sdin ? 1 : 0);
        return Store(chip_.cfg, "configuration row", row, data);
    }
    if (!serial && row == g.eraseRow) {
        EraseArray(chip_);
        return Changed();
    }
    if (!serial && row == g.eraseAllRow) {
        EraseAll(chip_);
        return Changed();
    }
    // The security fuse: on the row lines for the 16V8/20V8 chips; serially behind a row of
    // zeros for the 22V10 chips. The ATF22V10C takes only address bits 5..1 for it: its
    // sequence drives SDIN low for the pulse, so the address reads 60 there.
    const bool security = IsSerial(g)
                              ? serial && (g.addressing == Addressing::SerialMsbFirstBit0OnSdin
                                               ? (row >> 1) == (g.securityRow >> 1)
                                               : row == g.securityRow)
                              : row == g.securityRow;
    if (security) {
        if (IsSerial(g) && static_cast<int>(data.size()) != g.arrayBits)
            Note("security fuse programmed after " + std::to_string(data.size()) +
                 " data bits; the row takes " + std::to_string(g.arrayBits));
        chip_.security = true;
        return Changed();
    }
    if (serial && row == g.extraRow && data.empty()) return; // ATF22V10C closing pulse
    Note(std::string("programming pulse at ") + (serial ? "serial address " : "row ") +
         std::to_string(row) + " with " + std::to_string(data.size()) + " bits: nothing of the " +
         ChipTypeName(chip_.type) + " is there");
}

void EmulatedBoard::Changed() {
    unsaved_ = true;
}

void EmulatedBoard::SaveIfChanged() {
    if (!unsaved_ || chipFile_.empty()) return;
    std::string error;
    const bool saved =
        lock_.Held() ? lock_.Write(chip_, &error) : WriteChipFile(chipFile_, chip_, &error);
    if (saved) {
        unsaved_ = false;
        saveError_.clear();
    } else if (error != saveError_) {
        saveError_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

void EmulatedBoard::SetChip(const Chip& chip) {
    chip_ = chip;
    Changed();
    if (!LinesOf(data_, control_).vcc) SaveIfChanged();
}

void EmulatedBoard::NewChip(ChipType type) {
    SetChip(BlankChip(type));
}

bool EmulatedBoard::LoadChipFile(const std::string& path, std::string* error) {
    Chip chip;
    if (!ReadChipFile(path, &chip, error)) return false;
    chip_ = std::move(chip);
    chipFile_ = path;
    unsaved_ = false;
    return true;
}

bool EmulatedBoard::SaveChipFile(const std::string& path, std::string* error) const {
    return WriteChipFile(path, chip_, error);
}

bool EmulatedBoard::UseChipFile(const std::string& path, std::string* error) {
    Chip chip;
    const long long taken = static_cast<long long>(std::time(nullptr));
    if (!lock_.Take(path, chip_, &chip, error)) return false;
    // A run killed while it replaced the chip file left its temporary beside it. Every run
    // holds this lock while it writes the file, so no temporary made before it was taken
    // belongs to a live run.
    RemoveStaleReplacements(path, taken);
    chip_ = std::move(chip);
    chipFile_ = path;
    unsaved_ = false;
    return true;
}

} // namespace board
