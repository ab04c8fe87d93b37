// board-test. Each step powers the board up as every operation does (VCC on, VPP off), puts
// every line low but STB (which rests high) and then moves the one line under test, so that a
// meter at its pin sees it change and nothing else does. VPP is never raised without VCC and
// is held only for a short countdown, not while the person answers; the board rests (VCC and
// VPP off) between the steps and at the end. Which socket pin carries a board line is the
// board's own wiring, so a state names the DB-25 pin and the board line, and the socket pins
// only for the supply, which every data sheet gives.
#include "app/cli/board_test.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/terminal.h"
#include "device/device.h"
#include "port/io.h"
#include "port/wiring.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace cli {

namespace {

// VPP stays on for this long, counted down a second at a time.
constexpr int kVppSeconds = 3;

struct Probe {
    const char* name; // the board line, as the waveform names it
    wiring::Line line;
    int rowBit; // the row line for ROW, -1 for the others
};

// Power first, then the control lines, the data lines and the row lines.
constexpr Probe kProbes[] = {
    {"VCC", wiring::VCC, -1},  {"VPP", wiring::VPP, -1},   {"PV", wiring::PV, -1},
    {"STB", wiring::STB, -1},  {"SCLK", wiring::SCLK, -1}, {"SDIN", wiring::SDIN, -1},
    {"ROW0", wiring::ROW, 0},  {"ROW1", wiring::ROW, 1},   {"ROW2", wiring::ROW, 2},
    {"ROW3", wiring::ROW, 3},  {"ROW4", wiring::ROW, 4},   {"ROW5", wiring::ROW, 5},
};

bool IsSupply(const Probe& p) {
    return p.line == wiring::VCC || p.line == wiring::VPP;
}

// VCC and VPP have one state each (on); every other line is shown high, then low.
int StatesOf(const Probe& p) {
    return IsSupply(p) ? 1 : 2;
}

std::string Connector(const Probe& p) {
    const wiring::Pin& pin = wiring::PinOf(p.line);
    const std::string portLine =
        p.rowBit >= 0 ? "D" + std::to_string(p.rowBit + 1) : std::string(pin.portLine);
    return "DB-25 pin " + std::to_string(pin.connectorPin + std::max(p.rowBit, 0)) + " (" +
           portLine + ")";
}

// The supply pins of the selected type's socket, from its DIP pinout.
std::string SupplyPins(int type) {
    if (type == 0) return "pin 20 against pin 10 (GND) of a 20-pin socket, pin 24 against pin 12 "
                          "of a 24-pin one";
    const bool twenty = std::strstr(galinfo[type].name, "16V8") != nullptr;
    return std::string(twenty ? "pin 20 against pin 10 (GND)" : "pin 24 against pin 12 (GND)") +
           " of the " + galinfo[type].name + "'s socket";
}

// A high line at the connector: a PC port drives TTL levels, the FTDI and GPIO adapters 3.3 V.
constexpr const char* kPortHigh = "about 5 V";
constexpr const char* kAdapterHigh = "3.3 V";
constexpr const char* kEitherHigh = "about 5 V (3.3 V behind an FTDI or GPIO adapter)";

const char* HighOfSelectedPort() {
    const std::string device =
        lpt >= 0 && lpt <= 2 ? portio::DeviceName(static_cast<uint16_t>(lptport[lpt])) : "";
    return device == "ftdi" || device == "gpio" ? kAdapterHigh : kPortHigh;
}

// What a state is and what a meter reads: at the connector (TTL levels) and at the socket.
std::string StateText(const Probe& p, bool high, int type, const char* highLevel) {
    if (p.line == wiring::VCC)
        return "VCC on: " + Connector(p) + " at 0 V (the board switches VCC on while INIT is " +
               "low); at the socket about 5 V, " + SupplyPins(type);
    if (p.line == wiring::VPP)
        return "VPP on for " + std::to_string(kVppSeconds) + " s, VCC on: " + Connector(p) +
               " at " + highLevel + "; at the socket's VPP pin the programming voltage the board makes " +
               "(where it is set by hand, the one the type's signature asks for)";
    const std::string level = high ? "high" : "low";
    return std::string(p.name) + " " + level + ": " + Connector(p) + " at " +
           (high ? std::string(highLevel) + " (above 2.4 V)" : std::string("0 V (below 0.8 V)")) + "; at the socket the " +
           "pin that carries " + p.name + " " + level + " (which pin is the board's wiring)";
}

// Every line low but STB, which rests high: the state each step starts from, VCC on.
void PowerUp(HWND dlg) {
    TurnOn(dlg, kModeReadPES);
    SetRow(0);
    SetSDIN(0);
}

void Drive(const Probe& p, bool high) {
    switch (p.line) {
    case wiring::PV:
        return SetPV(high);
    case wiring::STB:
        return SetSTB(high);
    case wiring::SCLK:
        return SetSCLK(high);
    case wiring::SDIN:
        return SetSDIN(high);
    case wiring::ROW:
        return SetRow(high ? 1 << p.rowBit : 0);
    default:
        return;
    }
}

// 'y', 'n' or 'q'; the end of input is 'q'. An answer that comes from a script is echoed, so
// that the record reads as a session at the terminal.
char AnswerOf(const std::string& prompt) {
    for (;;) {
        std::fprintf(stderr, "%s [y]es/[n]o/[q]uit ", prompt.c_str());
        std::fflush(stderr);
        std::string line;
        if (!ReadInputLine(&line, true)) {
            std::fputs("\n", stderr);
            return 'q';
        }
        if (!isatty(STDIN_FILENO)) std::fprintf(stderr, "%s\n", line.c_str());
        std::string word;
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c)))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* w : {"yes", "no", "quit"})
            if (word == std::string(1, w[0]) || word == w) return w[0];
        Tell("answer y (the meter shows it), n (it does not) or q (stop the test)");
    }
}

// What SDOUT reads with VCC on and the socket empty, and what that shows.
void TellSdout() {
    const wiring::Pin& pin = wiring::PinOf(wiring::SDOUT);
    const std::string where =
        "SDOUT (DB-25 pin " + std::to_string(pin.connectorPin) + ", " + pin.portLine + ")";
    if (GetSDOUT())
        Tell("board-test: " + where + " reads 1: with no chip nothing drives it and the status " +
             "input floats high, as it should. That cannot tell whether SDOUT reaches the " +
             "socket (a broken line reads 1 as well); only a chip's signature (read-pes) can");
    else
        Tell("board-test: " + where + " reads 0 with VCC on: with the socket empty something " +
             "holds it low (a chip in the socket, a short to ground, the board's buffer); " +
             "every chip would read all zeros");
}

} // namespace

std::string BoardTestStates(int type) {
    std::string text = "board-test states, socket empty; between two lines the board rests "
                       "(VCC and VPP off); while a line is tested VCC is on and every other "
                       "line low but STB, which rests high:\n";
    int n = 0;
    for (const Probe& p : kProbes)
        for (int s = 0; s < StatesOf(p); ++s)
            text += std::to_string(++n) + ". " + StateText(p, s == 0, type, kEitherHigh) + "\n";
    return text;
}

void RunBoardTest(HWND dlg, Run* run) {
    if (run->Halted()) return;
    const int type = run->options.type;
    const char* highLevel = HighOfSelectedPort();
    int total = 0;
    for (const Probe& p : kProbes)
        total += StatesOf(p);
    Tell("board-test: take the chip out of the socket. Each state is held until you answer: y "
         "the meter shows it, n it does not, q stop the test");
    std::string failed, untested;
    int n = 0;
    bool quit = false;
    for (const Probe& p : kProbes) {
        if (quit) {
            untested += std::string(untested.empty() ? "" : " ") + p.name;
            continue;
        }
        bool shown = true;
        PowerUp(dlg);
        if (portfailed) {
            TurnOff();
            run->Fail();
            return;
        }
        if (p.line == wiring::VCC) TellSdout();
        for (int s = 0; s < StatesOf(p) && !quit; ++s) {
            const std::string state = "board-test " + std::to_string(++n) + " of " +
                                      std::to_string(total) + ": " + StateText(p, s == 0, type, highLevel);
            char answer;
            if (p.line == wiring::VPP) {
                // Held for the countdown only; the question comes with the board at rest.
                Tell(state);
                SetVPP(1);
                // On the pins for the whole countdown, behind an adapter too.
                portio::SettlePorts();
                for (int left = kVppSeconds; left > 0; --left) {
                    Tell("  VPP on: " + std::to_string(left));
                    Delay(1000);
                }
                SetVPP(0);
                portio::SettlePorts();
                Tell("  VPP off");
                TurnOff();
                answer = AnswerOf("board-test: did the meter show VPP?");
            } else {
                Drive(p, s == 0);
                answer = AnswerOf(state + ": does the meter show it?");
            }
            if (answer == 'q') quit = true;
            if (answer == 'n') shown = false;
        }
        // STB's pulse ends (a read, P/V low) while VCC is still on.
        if (p.line == wiring::STB) SetSTB(1);
        if (p.line != wiring::VPP) TurnOff();
        if (!shown) failed += std::string(failed.empty() ? "" : ", ") + p.name + " (" +
                              Connector(p) + ")";
        if (quit) untested += std::string(untested.empty() ? "" : " ") + p.name;
    }
    if (!failed.empty()) {
        Tell("board-test: the meter did not show " + failed +
             ": follow those lines from the connector to the socket");
        run->Fail();
    }
    if (quit) {
        Tell("board-test: stopped; not tested to the end: " + untested);
        run->Stop();
    }
    if (failed.empty() && !quit) Say("board-test: every line showed its states");
}

} // namespace cli
