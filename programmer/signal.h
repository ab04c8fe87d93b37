// The parallel-port signal layer: shadows of the data and control registers, one setter per
// printer-port line, one function per device signal, paced port access and millisecond waits.
#pragma once

#include <cstdint>

extern uint8_t port;    // shadow of the data register
extern uint8_t control; // shadow of the control register
extern int16_t lpt;     // selected port, index into lptport
extern int lptport[3];  // I/O bases of LPT1..LPT3, 0 when absent

void output(int port, uint8_t value);
uint8_t input(int port);
void Delay(int msec);
// The end of a Delay that is spun rather than slept: longer than the wake-up latency of an
// idle system (some 5 to 30 us with the timer slack at its least), short enough that the
// 44 one-millisecond pauses of a 22V10 read add little processor time to the pacing's.
constexpr uint32_t kSpinMicros = 75;

void SetSTROBE(int on);
void SetFEED(int on);
void SetINIT(int on);
void SetSEL(int on);
void SetRow(int row);
int GetACK();

void SetVCC(int on);
void SetVPP(int on);
void SetSTB(int on);
void SetPV(int on);
void SetSDIN(int on);
void SetSCLK(int on);
int GetSDOUT();

// A port that cannot be opened is told once, then its accesses are skipped until this is
// called: power-up does, so every command tries the port again and tells a failure once.
void PortFailureRearm();

// Nonzero once an access since the last power-up was skipped because the port could not be
// opened: what was read then is not the device's, and the command must not go on with it.
extern int portfailed;
