// What the device-operation suites share: the emulated board on LPT1 behind the port recorder
// (or the recorder alone, answering status reads from a script), the parameter dialog
// cancelled until a test names a pulse, and the program's own main window around a test's
// actions; the stand-in main window comes with it. Header only: nothing else links it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "port/clock.h"
#include "port/io.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "tests/support/board_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/port_recorder.h"
#include "tests/support/stand_in_window.h"
#include "session/session.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace ops_test {

constexpr uint16_t kBase = 0x378;

// A map of random fuses 0 and 1 over all of `map`, the same for the same seed.
inline void FillRandom(char* map, int size, unsigned seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        map[i] = static_cast<char>(x & 1);
    }
}

// Runs `body` while the program's own main window is open, after its start-up, with LPT1 at
// kBase selected again and `selected` chosen in its type list as a person would.
inline void WithProgramMainWindow(GALTYPE selected, std::function<void()> body) {
    engine::SetDialogResponder(kMainDialog, [selected, &body](HWND dlg) {
        lptport[0] = kBase;
        lptport[1] = lptport[2] = 0;
        lpt = 0;
        if (selected != UNKNOWN) engine::UserSelect(dlg, kTypeList, selected - 1);
        EXPECT_EQ(gal, selected);
        body();
        EndDialog(dlg, 0);
    });
    DialogBox(hInstance, kMainDialog, 0, GALDLGPROC);
    mainwindow = 0;
}

// The signature check as a command runs it: through a session with the window's Asker, which
// has the type list follow a type the user switched to. 1 to go on.
inline int CheckThroughTheSession() {
    Session session(WindowAsker(mainwindow), mainwindow);
    session.SelectType(gal);
    return session.CheckSignature().outcome == Outcome::Done ? 1 : 0;
}

// The engine (through EngineTest) with the program's templates, a virtual clock, the
// emulated board on LPT1 behind the recorder, brought to rest; records start empty.
class OpsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        RegisterResources();
        AnswerParameterDialog(); // Cancel until a test names a pulse
        portio::DetachAllPorts();
        UseBoard();
        lptport[0] = kBase;
        lptport[1] = lptport[2] = 0;
        lpt = 0;
        board_.SetRegisters(port, control);
        TurnOff();
        ClearRecords();
    }

    void TearDown() override {
        EXPECT_TRUE(board_.Rules().empty()) << board_.RulesText();
        portio::DetachAllPorts();
        EngineTest::TearDown();
    }

    void UseBoard() {
        recorder_.PassTo(board_);
        recorder_.Attach();
    }
    // No board: status reads give the given SDOUT bits in turn on ACK (and 0 once they run
    // out), the unused inputs high.
    void UseScriptedSdout(std::deque<int> bits) {
        recorder_.PassTo(nullptr, nullptr);
        recorder_.status = [bits = std::move(bits)]() mutable {
            uint8_t value = 0x3F;
            if (!bits.empty()) {
                value = bits.front() ? 0x7F : 0x3F;
                bits.pop_front();
            }
            return value;
        };
    }

    void Insert(GALTYPE type) {
        board_.NewChip(board_test::ChipOf(type));
        ClearRecords();
    }
    void ClearRecords() {
        board_.ResetRecords();
        recorder_.accesses.clear();
    }
    // Programming pulses the board saw: P/V high at the end.
    std::vector<board::Pulse> ProgramPulses() const {
        std::vector<board::Pulse> out;
        for (const board::Pulse& p : board_.Pulses())
            if (p.pv) out.push_back(p);
        return out;
    }

    board::EmulatedBoard board_;
    PortRecorder recorder_{kBase};
};

} // namespace ops_test
