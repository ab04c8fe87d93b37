// The whole program on the engine without a view, for the main-window and command suites:
// WINMAIN runs the main window and `person` acts on it the moment it opens, as a person at the
// bench would; nested dialogs, message boxes and file dialogs go to their responders. LPT1 at
// 0x378 is the emulated board behind a recorder of every register access, on the virtual
// clock, with the BIOS table naming it alone and "Port" set to 0 unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "platform/engine.h"
#include "platform/io.h"
#include "platform/localtime.h"
#include "platform/win.h"
#include "programmer/signal.h"
#include "tests/support/engine_support.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace ui_test {

constexpr int kPortList = 100;
constexpr int kTypeList = 101;
constexpr int kEditor = 102;

constexpr uint16_t kBase = 0x378;

inline board::ChipType ChipOf(GALTYPE type) {
    return board::kChipTypes[type - 1];
}

// Every register write on its way to the board, as "C06" or "D7F".
inline std::vector<std::string>& Writes() {
    static std::vector<std::string> writes;
    return writes;
}
inline board::EmulatedBoard*& TheBoard() {
    static board::EmulatedBoard* current = nullptr;
    return current;
}
inline void Record(char reg, uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%02X", reg, value);
    Writes().push_back(text);
}
inline const PortDevice kRecordingBoard = {
    "recorded board",
    [](void*, std::string*) { return true; },
    [](void*) {},
    [](void*, uint8_t v) {
        Record('D', v);
        TheBoard()->WriteData(v);
    },
    [](void*, uint8_t v) {
        Record('C', v);
        TheBoard()->WriteControl(v);
    },
    [](void*) -> uint8_t { return TheBoard()->ReadStatus(); },
};

// How the programming-parameter dialog is answered: the pulse width with that item data and
// OK, or Cancel while `pulse` is 0; `shown` counts the dialogs and `captions` their captions.
struct ParameterAnswer {
    int pulse = 100; // in both the programming and the erase list
    int shown = 0;
    std::vector<std::string> captions;
};
inline ParameterAnswer& Parameters() {
    static ParameterAnswer answer;
    return answer;
}
inline void AnswerParameterDialog() {
    engine::SetDialogResponder(kProgramDialog, [](HWND dlg) {
        ParameterAnswer& a = Parameters();
        a.shown++;
        a.captions.push_back(engine::Dialog(dlg)->caption);
        if (a.pulse == 0 || !engine::UserSelectData(dlg, 102, a.pulse)) {
            engine::UserClick(dlg, IDCANCEL);
            return;
        }
        engine::UserClick(dlg, IDOK);
    });
}

class ProgramTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        RegisterResources();
        ioctl::DetachAllPorts();
        Writes().clear();
        TheBoard() = &board_;
        ioctl::AttachPort(kBase, &kRecordingBoard, nullptr);
        Parameters() = ParameterAnswer{};
        AnswerParameterDialog();
        // The state of a program that has just started.
        gal = UNKNOWN;
        lpt = 0;
        lptport[0] = lptport[1] = lptport[2] = 0;
        std::memset(pes, 0, sizeof pes);
        vpp = progtime = erasetime = 0;
        mainwindow = 0;
        const uint16_t table[3] = {kBase, 0, 0};
        SetPrinterPortTable(table);
        WriteProfileString(progname, "Port", "0");
        engine::SetModuleFileName(temp().File("morvenix"));
        struct tm fixed {};
        fixed.tm_year = 126;
        fixed.tm_mon = 11;
        fixed.tm_mday = 22;
        fixed.tm_hour = 12;
        FixLocalTime(&fixed);
    }
    void TearDown() override {
        FixLocalTime(nullptr);
        ioctl::DetachAllPorts();
        TheBoard() = nullptr;
        EngineTest::TearDown();
    }

    // Runs the program; `person` acts on the main window and must leave it closed.
    int Run(std::function<void(HWND)> person) {
        boxesBefore_ = engine::MessageBoxLog().size();
        beepsBefore_ = engine::BeepLog().size();
        engine::SetDialogResponder(kMainDialog, [person](HWND dlg) {
            person(dlg);
            if (!engine::Dialog(dlg)->ended) ADD_FAILURE() << "the main window is still open";
        });
        return WINMAIN(1, 0, "", SW_SHOWNORMAL);
    }

    // The message boxes and sounds of the last run.
    std::vector<engine::MessageBoxCall> Boxes() const {
        const auto& log = engine::MessageBoxLog();
        return {log.begin() + static_cast<long>(boxesBefore_), log.end()};
    }
    std::vector<UINT> Beeps() const {
        const auto& log = engine::BeepLog();
        return {log.begin() + static_cast<long>(beepsBefore_), log.end()};
    }

    static std::string Profile(const char* key) {
        char text[80];
        GetProfileString(progname, key, "<none>", text, sizeof text);
        return text;
    }
    static const engine::ControlState& Item(HWND dlg, int id) { return *engine::Control(dlg, id); }

    board::EmulatedBoard board_;
    size_t boxesBefore_ = 0, beepsBefore_ = 0;
};

} // namespace ui_test
