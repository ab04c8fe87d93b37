// The emulated board behind the port interface, chosen by --virtual like any port device.
// The board lives until the program ends, so that its records can be read after the port
// devices are closed.
#include "app/common/board_attach.h"

#include <filesystem>
#include <memory>

#include "board/emulated_board.h"
#include "board/ftdi_model.h"
#include "board/gpio_model.h"
#include "platform/read_file.h"
#include "port/adapter_wiring.h"

namespace startup {
namespace {

std::unique_ptr<board::EmulatedBoard> emulated;
std::unique_ptr<board::FtdiModel> ftdiModel;
std::unique_ptr<board::GpioModel> gpioModel;
AdapterChoice::Kind emulatedVia = AdapterChoice::Parport;
uint16_t emulatedBase = 0;
board::ChipType emulatedType = board::ChipType::GAL16V8; // --virtual's: a new chip's type
std::vector<std::string> earlierRules; // of the chips a batch has taken out again

// A chip file that is not text at all would put its bytes on the terminal.
std::string Printable(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (shown.size() >= 160) return shown + "...";
        shown += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                     ? '?'
                     : c;
    }
    return shown;
}

std::vector<std::string> RulesOf(const board::EmulatedBoard& board) {
    std::vector<std::string> lines;
    for (const board::BrokenRule& rule : board.Rules())
        lines.push_back(std::string(board::RuleName(rule.rule)) + " at " +
                        std::to_string(rule.micros) + " us: " + rule.detail);
    return lines;
}

// `anyType`: a chip file of another type is taken as that chip (a batch's wrong chip in the
// socket); otherwise it is refused.
std::unique_ptr<board::EmulatedBoard> MakeBoard(board::ChipType type, const std::string& typeName,
                                                const std::string& chipFile, bool anyType,
                                                std::string* error) {
    auto created = std::make_unique<board::EmulatedBoard>(type);
    if (!chipFile.empty()) {
        std::error_code ec;
        const bool existed = std::filesystem::exists(chipFile, ec);
        // A FIFO or a device would be waited on or read without end.
        const std::string kind = NotARegularFile(chipFile);
        if (existed && !kind.empty()) {
            *error = chipFile + " " + kind + ", not a chip file";
            return nullptr;
        }
        if (!created->UseChipFile(chipFile, error)) {
            *error = Printable(*error);
            if (existed && !created->ChipFileInUse())
                *error += " (repair the chip file, or name a new one for a blank chip)";
            return nullptr;
        }
        if (created->Type() != type && !anyType) {
            *error = chipFile + " holds a " + board::ChipTypeName(created->Type()) +
                     " chip, not a " + typeName + " (remove the file for a new blank chip)";
            return nullptr;
        }
    }
    return created;
}

} // namespace

bool AttachEmulatedBoard(uint16_t base, const std::string& typeName, const std::string& chipFile,
                         const board::Faults& faults, AdapterChoice::Kind via, std::string* error) {
    const std::optional<board::ChipType> type = board::ParseChipType(typeName);
    if (!type) {
        *error = "the emulated board has no chip type " + typeName +
                 " (known: " + std::string(board::ChipTypeNameList()) + ")";
        return false;
    }
    auto created = MakeBoard(*type, typeName, chipFile, false, error);
    if (!created) return false;
    created->SetFaults(faults);
    emulated = std::move(created);
    emulatedBase = base;
    emulatedType = *type;
    emulatedVia = via;
    portio::WaveformFromModel(via != AdapterChoice::Parport);
    switch (via) {
    case AdapterChoice::Parport:
        emulated->Attach(base);
        break;
    case AdapterChoice::Ftdi:
        ftdiModel = std::make_unique<board::FtdiModel>(emulated.get());
        portio::AttachPort(base, &kFtdiPort, MakeFtdiContext("", base));
        break;
    case AdapterChoice::Gpio: {
        const GpioLines lines{"gpiochip0", adapter::kRaspberryPiOffsets};
        gpioModel = std::make_unique<board::GpioModel>(emulated.get(), lines.chip, lines.offsets);
        portio::AttachPort(base, &kGpioPort, MakeGpioContext(lines, base));
        break;
    }
    }
    return true;
}

bool ReplaceEmulatedChip(const std::string& chipFile, const board::Faults& faults,
                         std::string* error) {
    if (!emulated) return true;
    // The adapters' models hold the board they drive: behind one, the chip stays.
    if (chipFile == emulated->ChipFile() || emulatedVia != AdapterChoice::Parport) {
        emulated->SetFaults(faults);
        return true;
    }
    auto created =
        MakeBoard(emulatedType, board::ChipTypeName(emulatedType), chipFile, true, error);
    if (!created) return false;
    // The new chip meets the lines as the board holds them: no edge, no rule.
    created->SetRegisters(emulated->DataRegister(), emulated->ControlRegister());
    created->SetFaults(faults);
    // Attaching closes the old chip's port device while it is still alive; then it is saved.
    created->Attach(emulatedBase);
    const std::vector<std::string> rules = RulesOf(*emulated);
    earlierRules.insert(earlierRules.end(), rules.begin(), rules.end());
    emulated = std::move(created);
    return true;
}

std::vector<std::string> EmulatedBoardRulesBroken() {
    std::vector<std::string> lines = earlierRules;
    if (!emulated) return lines;
    const std::vector<std::string> rules = RulesOf(*emulated);
    lines.insert(lines.end(), rules.begin(), rules.end());
    return lines;
}

std::string EmulatedBoardSaveError() {
    return emulated ? emulated->SaveError() : std::string();
}

} // namespace startup
