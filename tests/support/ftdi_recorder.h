// A stand-in for libftdi under the FTDI adapter: it takes the place of the libftdi table while
// it lives and records every call as a line of text ("open 0403:6014 ABC", "bitmode 00 02",
// "write 80 78 F9 87", "read 1"). It answers as an FT232H in MPSSE mode would: the probe
// (0xAA) with FA AA, a read of ADBUS (0x81) or ACBUS (0x83) with `adbus` or `acbus`. Any call
// can be made to fail with a libftdi code; open can be told which products are plugged in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/ftdi_calls.h"

class FtdiRecorder {
  public:
    FtdiRecorder();
    ~FtdiRecorder();
    FtdiRecorder(const FtdiRecorder&) = delete;
    FtdiRecorder& operator=(const FtdiRecorder&) = delete;

    // The `nth` call (from 0) whose text starts with `prefix` fails with `code`.
    void FailAt(const std::string& prefix, int nth, int code);
    std::vector<int> products = {0x6014}; // what open finds
    uint8_t adbus = 0x00, acbus = 0x00;   // what a read of the pins answers
    bool answerProbe = true;              // false: an engine that does not answer
    int descriptor = -1;                  // what usbDescriptor gives

    std::vector<std::string> Calls() const { return calls_; }
    std::string Texts() const; // joined by ", "
    // The bytes of every write, in order.
    std::vector<uint8_t> Written() const { return written_; }
    void Clear() {
        calls_.clear();
        written_.clear();
    }

    // The seam's entries reach the recorder through these.
    int Record(const std::string& text);
    void Take(const unsigned char* bytes, int size);
    int Give(unsigned char* bytes, int size);

  private:
    struct Rule {
        std::string prefix;
        int nth, code, seen;
    };
    std::vector<Rule> rules_;
    std::vector<std::string> calls_;
    std::vector<uint8_t> written_, answers_;
    FtdiCalls saved_;
};
