// A recording layer over whatever libgpiod table is in place (the GPIO model, usually): while
// it lives every call is recorded as a line of text ("open gpiochip0", "lines 17",
// "outputs 17 27 22 23 24 25 13 19 = 0 0 0 0 0 0 0 0", "input 12", "set 5 16 6 26 = 1 0 1 1",
// "get 12", "release 12", "close") and passed on; any call can be made to fail with an errno.
// One recorder at a time.
#pragma once

#include <string>
#include <vector>

#include "port/gpio_calls.h"

class GpioRecorder {
  public:
    GpioRecorder();
    ~GpioRecorder();
    GpioRecorder(const GpioRecorder&) = delete;
    GpioRecorder& operator=(const GpioRecorder&) = delete;

    // The `nth` call (from 0) whose text starts with `prefix` fails with `error`.
    void FailAt(const std::string& prefix, int nth, int error);
    int descriptor = -1; // what a request of outputs gives as its descriptor

    std::vector<std::string> Calls() const { return calls_; }
    std::string Texts() const;
    void Clear() {
        calls_.clear();
        rules_.clear();
    } // the records and the failures

    // The seam's entries reach the recorder through these: 0 to go on, or the errno.
    int Record(const std::string& text);
    const GpioCalls& Next() const { return saved_; }
    // The offsets of a bulk's lines, as the next table's getLines handed them out.
    std::string Offsets(const gpiod_line_bulk* bulk) const;
    void Note(gpiod_line* line, unsigned offset) { handed_.push_back({line, offset}); }

  private:
    struct Rule {
        std::string prefix;
        int nth, error, seen;
    };
    std::vector<Rule> rules_;
    std::vector<std::string> calls_;
    std::vector<std::pair<gpiod_line*, unsigned>> handed_;
    GpioCalls saved_;
};
