// What the device-operation suites share: the emulated board on LPT1 behind a port device that
// records every register access (or, without the board, answers status reads from a script),
// the answer to the programming-parameter dialog, and a stand-in for the main window's
// device-type list. Header only: each suite stays one executable and nothing else links it.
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
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/io.h"
#include "platform/resources.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "tests/support/engine_support.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace ops_test {

constexpr uint16_t kBase = 0x378;

// One register access as the port saw it: 'D' data write, 'C' control write, 'S' status read.
struct Access {
    char reg;
    uint8_t value;
    uint64_t micros;
};

// Records every access and passes it on to `inner`; without one, status reads give the bits
// of `sdout` in turn on ACK (and 0 once they run out).
struct Recorder {
    const PortDevice* inner = nullptr;
    void* innerContext = nullptr;
    std::deque<int> sdout;
    std::vector<Access> log;

    // The writes as text, "C06", "D7F", ..., for comparison with a sequence written by hand.
    std::vector<std::string> Writes() const {
        std::vector<std::string> out;
        char text[8];
        for (const Access& a : log) {
            if (a.reg == 'S') continue;
            std::snprintf(text, sizeof text, "%c%02X", a.reg, a.value);
            out.push_back(text);
        }
        return out;
    }
    // Rising SCLK edges: data writes that set bit 7 after one that had it clear.
    int Clocks() const {
        int clocks = 0;
        bool high = false;
        for (const Access& a : log) {
            if (a.reg != 'D') continue;
            const bool now = (a.value & 0x80) != 0;
            if (now && !high) clocks++;
            high = now;
        }
        return clocks;
    }
    // The SDIN level at each rising SCLK edge, in order.
    std::vector<int> ClockedBits() const {
        std::vector<int> bits;
        bool high = false;
        for (const Access& a : log) {
            if (a.reg != 'D') continue;
            const bool now = (a.value & 0x80) != 0;
            if (now && !high) bits.push_back(a.value & 0x01);
            high = now;
        }
        return bits;
    }
    int StatusReads() const {
        int reads = 0;
        for (const Access& a : log)
            reads += a.reg == 'S';
        return reads;
    }
    // STB pulses: from a control write that takes STB low (bit 0 set) to the next that
    // brings it high, in microseconds.
    std::vector<uint64_t> StrobeWidths() const {
        std::vector<uint64_t> widths;
        bool low = false;
        uint64_t start = 0;
        for (const Access& a : log) {
            if (a.reg != 'C') continue;
            const bool now = (a.value & 0x01) != 0;
            if (now && !low) start = a.micros;
            if (!now && low) widths.push_back(a.micros - start);
            low = now;
        }
        return widths;
    }
    // Pauses between consecutive writes of at least `from` and less than `to` microseconds.
    int Gaps(uint64_t from, uint64_t to) const {
        int gaps = 0;
        const Access* previous = nullptr;
        for (const Access& a : log) {
            if (a.reg == 'S') continue;
            if (previous && a.micros - previous->micros >= from && a.micros - previous->micros < to)
                gaps++;
            previous = &a;
        }
        return gaps;
    }
};

inline Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

inline const PortDevice kRecordingPort = {
    "recorder",
    [](void*, std::string* error) {
        Recorder& r = TheRecorder();
        return r.inner == nullptr || r.inner->open(r.innerContext, error);
    },
    [](void*) {
        Recorder& r = TheRecorder();
        if (r.inner) r.inner->close(r.innerContext);
    },
    [](void*, uint8_t value) {
        Recorder& r = TheRecorder();
        r.log.push_back({'D', value, clockctl::PeekMicros()});
        if (r.inner) r.inner->writeData(r.innerContext, value);
    },
    [](void*, uint8_t value) {
        Recorder& r = TheRecorder();
        r.log.push_back({'C', value, clockctl::PeekMicros()});
        if (r.inner) r.inner->writeControl(r.innerContext, value);
    },
    [](void*) -> uint8_t {
        Recorder& r = TheRecorder();
        uint8_t value = 0x3F;
        if (r.inner) {
            value = r.inner->readStatus(r.innerContext);
        } else if (!r.sdout.empty()) {
            value = r.sdout.front() ? 0x7F : 0x3F;
            r.sdout.pop_front();
        }
        r.log.push_back({'S', value, clockctl::PeekMicros()});
        return value;
    },
};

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

inline board::ChipType ChipOf(GALTYPE type) {
    return static_cast<board::ChipType>(type - 1);
}

// The stand-in main window: template 90 with the device-type list 101 filled like the main
// window's (item k holds type k + 1, the item data is the type) and the main window's
// reaction to a selection change: gal from the selected item's data. While it is open,
// `mainwindow` is it and `body` runs.
constexpr int kStandInTemplate = 90;

struct StandIn {
    std::function<void()> body;
    int selectionChanges = 0; // CBN_SELCHANGE notifications of list 101 received
};

inline StandIn& TheStandIn() {
    static StandIn standIn;
    return standIn;
}

inline int16_t STANDINPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        for (int t = 1; t <= 6; t++) {
            const LRESULT index =
                SendDlgItemMessage(wnd, 101, CB_ADDSTRING, 0, PointerParam(galinfo[t].name));
            SendDlgItemMessage(wnd, 101, CB_SETITEMDATA, static_cast<WPARAM>(index), t);
        }
        mainwindow = wnd;
        return 1;
    }
    if (msg == WM_COMMAND && wParam == 101 && HIWORD(lParam) == CBN_SELCHANGE) {
        TheStandIn().selectionChanges++;
        const LRESULT index = SendDlgItemMessage(wnd, 101, CB_GETCURSEL, 0, 0);
        gal = index == CB_ERR ? UNKNOWN
                              : static_cast<GALTYPE>(SendDlgItemMessage(
                                    wnd, 101, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        return 1;
    }
    return 0;
}

inline const ControlTemplate kStandInControls[] = {
    {101, ControlKind::ComboBox, "", 4, 4, 60, 90, CBS_DROPDOWNLIST | WS_VISIBLE},
};
inline const DialogTemplate kStandInDialog{kStandInTemplate,
                                           "Morvenix",
                                           0,
                                           0,
                                           200,
                                           100,
                                           WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                           "MS Sans Serif",
                                           8,
                                           0,
                                           kStandInControls};

// The type list's current selection, -1 for none.
inline int TypeListSelection() {
    return static_cast<int>(SendDlgItemMessage(mainwindow, 101, CB_GETCURSEL, 0, 0));
}

// Runs `body` while the stand-in main window is open, with `gal` preset to `selected` and
// the list showing it.
inline void WithMainWindow(GALTYPE selected, std::function<void()> body) {
    RegisterDialogTemplate(&kStandInDialog);
    TheStandIn() = StandIn{};
    TheStandIn().body = std::move(body);
    engine::SetDialogResponder(kStandInTemplate, [selected](HWND dlg) {
        gal = selected;
        if (selected != UNKNOWN) SendDlgItemMessage(dlg, 101, CB_SETCURSEL, selected - 1, 0);
        TheStandIn().body();
        EndDialog(dlg, 1);
    });
    DialogBox(hInstance, kStandInTemplate, 0, STANDINPROC);
    mainwindow = 0;
}

// Runs `body` while the program's own main window is open, after its start-up, with LPT1 at
// kBase selected again and `selected` chosen in its type list as a person would.
inline void WithProgramMainWindow(GALTYPE selected, std::function<void()> body) {
    engine::SetDialogResponder(kMainDialog, [selected, &body](HWND dlg) {
        lptport[0] = kBase;
        lptport[1] = lptport[2] = 0;
        lpt = 0;
        if (selected != UNKNOWN) engine::UserSelect(dlg, 101, selected - 1);
        EXPECT_EQ(gal, selected);
        body();
        EndDialog(dlg, 0);
    });
    DialogBox(hInstance, kMainDialog, 0, GALDLGPROC);
    mainwindow = 0;
}

// The parameter dialog answered as a person would: the pulse width with that item data in
// list 102 and OK, or Cancel when `pulse` is 0. Counts the dialogs shown.
struct ParameterAnswer {
    int pulse = 0;
    int shown = 0;
};

inline ParameterAnswer& TheParameterAnswer() {
    static ParameterAnswer answer;
    return answer;
}

// The engine (through EngineTest) with the program's templates, a virtual clock, the
// emulated board on LPT1 behind the recorder, brought to rest; records start empty.
class OpsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        RegisterResources();
        engine::SetDialogResponder(kProgramDialog, [](HWND dlg) {
            ParameterAnswer& a = TheParameterAnswer();
            a.shown++;
            if (a.pulse == 0) {
                engine::UserClick(dlg, IDCANCEL);
                return;
            }
            EXPECT_TRUE(engine::UserSelectData(dlg, 102, a.pulse)) << "no pulse " << a.pulse;
            engine::UserClick(dlg, IDOK);
        });
        TheParameterAnswer() = ParameterAnswer{};
        ioctl::DetachAllPorts();
        TheRecorder() = Recorder{};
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
        ioctl::DetachAllPorts();
        TheRecorder() = Recorder{};
        EngineTest::TearDown();
    }

    void UseBoard() {
        TheRecorder().inner = board::EmulatedBoard::Device();
        TheRecorder().innerContext = board_.Context();
        ioctl::AttachPort(kBase, &kRecordingPort, nullptr);
    }
    // No board: status reads answer the given SDOUT bits.
    void UseScriptedSdout(std::deque<int> bits) {
        TheRecorder().inner = nullptr;
        TheRecorder().innerContext = nullptr;
        TheRecorder().sdout = std::move(bits);
    }

    void Insert(GALTYPE type) {
        board_.NewChip(ChipOf(type));
        ClearRecords();
    }
    void ClearRecords() {
        board_.ResetRecords();
        TheRecorder().log.clear();
    }
    // Programming pulses the board saw: P/V high at the end.
    std::vector<board::Pulse> ProgramPulses() const {
        std::vector<board::Pulse> out;
        for (const board::Pulse& p : board_.Pulses())
            if (p.pv) out.push_back(p);
        return out;
    }

    board::EmulatedBoard board_;
};

} // namespace ops_test
