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
#include "notice/program.h"
#include "platform/engine.h"
#include "platform/localtime.h"
#include "platform/win.h"
#include "port/io.h"
#include "programmer/signal.h"
#include "tests/support/board_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/port_recorder.h"
#include "tests/support/program_start.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace ui_test {

constexpr uint16_t kBase = 0x378;

// How these suites answer the programming-parameter dialog unless a test says otherwise:
// 100, which both the programming and the erase list offer; a list without it is cancelled.
inline const ParameterAnswer kUsualAnswer{.pulse = 100, .cancelWhenMissing = true};

class ProgramTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        RegisterResources();
        portio::DetachAllPorts();
        recorder_.PassTo(board_);
        recorder_.Attach();
        AnswerParameterDialog(kUsualAnswer);
        StartLikeANewProgram(temp());
        // No port chosen yet; the BIOS table names LPT1 alone and the profile chooses it.
        lpt = 0;
        lptport[0] = lptport[1] = lptport[2] = 0;
        const uint16_t table[3] = {kBase, 0, 0};
        SetPrinterPortTable(table);
        WriteProfileString(progname, "Port", "0");
    }
    void TearDown() override {
        FixLocalTime(nullptr);
        portio::DetachAllPorts();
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
    // Every register write on its way to the board, as "C06" or "D7F".
    std::vector<std::string> Writes() const { return recorder_.Writes(); }

    board::EmulatedBoard board_;
    PortRecorder recorder_{kBase};
    size_t boxesBefore_ = 0, beepsBefore_ = 0;
};

} // namespace ui_test
