// The recording libftdi (see the header). Writes are scanned command by command, so that an
// operand byte is never taken for a read command.
#include "tests/support/ftdi_recorder.h"

#include <algorithm>
#include <cstdio>

#include "port/ftdi_mpsse.h"

namespace {

FtdiRecorder* active = nullptr;

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

ftdi_context* Create() {
    active->Record("new");
    return reinterpret_cast<ftdi_context*>(active);
}
void Destroy(ftdi_context*) {
    active->Record("free");
}
int SetInterface(ftdi_context*, ftdi_interface interface) {
    return active->Record(std::string("interface ") + (interface == INTERFACE_A ? "A" : "?"));
}
int OpenDevice(ftdi_context*, int vendor, int product, const char* serial) {
    const int result = active->Record("open " + Hex(static_cast<unsigned>(vendor), 4) + ":" +
                                      Hex(static_cast<unsigned>(product), 4) +
                                      (serial && *serial ? std::string(" ") + serial : ""));
    if (result != 0) return result;
    return std::count(active->products.begin(), active->products.end(), product) ? 0 : -3;
}
int Reset(ftdi_context*) {
    return active->Record("reset");
}
int SetLatency(ftdi_context*, unsigned char milliseconds) {
    return active->Record("latency " + std::to_string(milliseconds));
}
int SetBitmode(ftdi_context*, unsigned char mask, unsigned char mode) {
    return active->Record("bitmode " + Hex(mask, 2) + " " + Hex(mode, 2));
}
int Flush(ftdi_context*) {
    return active->Record("flush");
}
int WriteBytes(ftdi_context*, const unsigned char* bytes, int size) {
    std::string text = "write";
    for (int i = 0; i < size; i++)
        text += " " + Hex(bytes[i], 2);
    if (const int result = active->Record(text)) return result;
    active->Take(bytes, size);
    return size;
}
int ReadBytes(ftdi_context*, unsigned char* bytes, int size) {
    if (const int result = active->Record("read " + std::to_string(size))) return result;
    return active->Give(bytes, size);
}
int CloseDevice(ftdi_context*) {
    return active->Record("close");
}
const char* ErrorString(ftdi_context*) {
    return "the recorder's error";
}
int UsbDescriptor(ftdi_context*) {
    active->Record("usb descriptor");
    return active->descriptor;
}

constexpr FtdiCalls kRecording{Create,      Destroy,     SetInterface, OpenDevice, Reset,
                               SetLatency,  SetBitmode,  Flush,        WriteBytes, ReadBytes,
                               CloseDevice, ErrorString, UsbDescriptor, true};

} // namespace

FtdiRecorder::FtdiRecorder() : saved_(ftdicalls) {
    active = this;
    ftdicalls = kRecording;
}

FtdiRecorder::~FtdiRecorder() {
    ftdicalls = saved_;
    active = nullptr;
}

void FtdiRecorder::FailAt(const std::string& prefix, int nth, int code) {
    rules_.push_back({prefix, nth, code, 0});
}

std::string FtdiRecorder::Texts() const {
    std::string out;
    for (const std::string& call : calls_)
        out += (out.empty() ? "" : ", ") + call;
    return out;
}

int FtdiRecorder::Record(const std::string& text) {
    calls_.push_back(text);
    for (Rule& r : rules_)
        if (text.rfind(r.prefix, 0) == 0 && r.seen++ == r.nth) return r.code;
    return 0;
}

void FtdiRecorder::Take(const unsigned char* bytes, int size) {
    written_.insert(written_.end(), bytes, bytes + size);
    for (int i = 0; i < size;) {
        switch (bytes[i]) {
        case mpsse::kSetLow:
        case mpsse::kSetHigh:
        case mpsse::kClockDivisor:
        case mpsse::kClockBytes:
            i += 3;
            break;
        case mpsse::kClockBits:
            i += 2;
            break;
        case mpsse::kReadLow:
            answers_.push_back(adbus);
            i += 1;
            break;
        case mpsse::kReadHigh:
            answers_.push_back(acbus);
            i += 1;
            break;
        case mpsse::kSyncProbe:
            if (answerProbe) answers_.insert(answers_.end(), {mpsse::kBadCommand, bytes[i]});
            i += 1;
            break;
        default:
            i += 1;
        }
    }
}

int FtdiRecorder::Give(unsigned char* bytes, int size) {
    const int n = std::min(size, static_cast<int>(answers_.size()));
    std::copy(answers_.begin(), answers_.begin() + n, bytes);
    answers_.erase(answers_.begin(), answers_.begin() + n);
    return n;
}
