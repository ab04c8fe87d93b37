// The emulated board behind the port interface, chosen by --virtual like any port device.
// The board lives until the program ends, so that its records can be read after the port
// devices are closed.
#include "app/common/board_attach.h"

#include <filesystem>
#include <memory>

#include "board/emulated_board.h"
#include "board/ftdi_model.h"
#include "board/gpio_model.h"
#include "port/adapter_wiring.h"
#include "platform/read_file.h"

namespace startup {
namespace {

std::unique_ptr<board::EmulatedBoard> emulated;
std::unique_ptr<board::FtdiModel> ftdiModel;
std::unique_ptr<board::GpioModel> gpioModel;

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

} // namespace

bool AttachEmulatedBoard(uint16_t base, const std::string& typeName, const std::string& chipFile,
                         const board::Faults& faults, AdapterChoice::Kind via, std::string* error) {
    const std::optional<board::ChipType> type = board::ParseChipType(typeName);
    if (!type) {
        *error = "the emulated board has no chip type " + typeName +
                 " (known: " + std::string(board::ChipTypeNameList()) + ")";
        return false;
    }
    auto created = std::make_unique<board::EmulatedBoard>(*type);
    if (!chipFile.empty()) {
        std::error_code ec;
        const bool existed = std::filesystem::exists(chipFile, ec);
        // A FIFO or a device would be waited on or read without end.
        const std::string kind = NotARegularFile(chipFile);
        if (existed && !kind.empty()) {
            *error = chipFile + " " + kind + ", not a chip file";
            return false;
        }
        if (!created->UseChipFile(chipFile, error)) {
            *error = Printable(*error);
            if (existed && !created->ChipFileInUse())
                *error += " (repair the chip file, or name a new one for a blank chip)";
            return false;
        }
        if (created->Type() != *type) {
            *error = chipFile + " holds a " + board::ChipTypeName(created->Type()) +
                     " chip, not a " + typeName + " (remove the file for a new blank chip)";
            return false;
        }
    }
    created->SetFaults(faults);
    emulated = std::move(created);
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

std::vector<std::string> EmulatedBoardRulesBroken() {
    std::vector<std::string> lines;
    if (!emulated) return lines;
    for (const board::BrokenRule& rule : emulated->Rules())
        lines.push_back(std::string(board::RuleName(rule.rule)) + " at " +
                        std::to_string(rule.micros) + " us: " + rule.detail);
    return lines;
}

std::string EmulatedBoardSaveError() {
    return emulated ? emulated->SaveError() : std::string();
}

} // namespace startup
