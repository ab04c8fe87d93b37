// The recording libgpiod layer (see the header).
#include "tests/support/gpio_recorder.h"

#include <cerrno>

namespace {

GpioRecorder* active = nullptr;

int Fail(int error) {
    errno = error;
    return -1;
}

std::string Values(const int* values, unsigned count) {
    std::string text;
    for (unsigned i = 0; i < count; i++)
        text += " " + std::to_string(values[i]);
    return text;
}

gpiod_chip* OpenChip(const char* name) {
    if (const int error = active->Record(std::string("open ") + name)) {
        errno = error;
        return nullptr;
    }
    return active->Next().openChip(name);
}
void CloseChip(gpiod_chip* chip) {
    active->Record("close");
    active->Next().closeChip(chip);
}
int GetLines(gpiod_chip* chip, unsigned int* offsets, unsigned int count, gpiod_line_bulk* bulk) {
    std::string text = "lines";
    for (unsigned i = 0; i < count; i++)
        text += " " + std::to_string(offsets[i]);
    if (const int error = active->Record(text)) return Fail(error);
    const int result = active->Next().getLines(chip, offsets, count, bulk);
    if (result == 0)
        for (unsigned i = 0; i < count; i++)
            active->Note(bulk->lines[i], offsets[i]);
    return result;
}
int RequestOutputs(gpiod_line_bulk* bulk, const char* consumer, const int* values,
                   int* descriptor) {
    if (const int error = active->Record("outputs" + active->Offsets(bulk) + " =" +
                                         Values(values, bulk->num_lines)))
        return Fail(error);
    const int result = active->Next().requestOutputs(bulk, consumer, values, descriptor);
    if (result == 0 && active->descriptor >= 0) *descriptor = active->descriptor;
    return result;
}
int RequestInput(gpiod_line* line, const char* consumer) {
    gpiod_line_bulk one;
    gpiod_line_bulk_init(&one);
    gpiod_line_bulk_add(&one, line);
    if (const int error = active->Record("input" + active->Offsets(&one))) return Fail(error);
    return active->Next().requestInput(line, consumer);
}
int SetValues(gpiod_line_bulk* bulk, const int* values) {
    if (const int error =
            active->Record("set" + active->Offsets(bulk) + " =" + Values(values, bulk->num_lines)))
        return Fail(error);
    return active->Next().setValues(bulk, values);
}
int GetValue(gpiod_line* line) {
    gpiod_line_bulk one;
    gpiod_line_bulk_init(&one);
    gpiod_line_bulk_add(&one, line);
    if (const int error = active->Record("get" + active->Offsets(&one))) return Fail(error);
    return active->Next().getValue(line);
}
void Release(gpiod_line_bulk* bulk) {
    active->Record("release" + active->Offsets(bulk));
    active->Next().release(bulk);
}

constexpr GpioCalls kRecording{OpenChip,     CloseChip, GetLines, RequestOutputs,
                               RequestInput, SetValues, GetValue, Release,   true};

} // namespace

GpioRecorder::GpioRecorder() : saved_(gpiocalls) {
    active = this;
    gpiocalls = kRecording;
}

GpioRecorder::~GpioRecorder() {
    gpiocalls = saved_;
    active = nullptr;
}

void GpioRecorder::FailAt(const std::string& prefix, int nth, int error) {
    rules_.push_back({prefix, nth, error, 0});
}

std::string GpioRecorder::Texts() const {
    std::string out;
    for (const std::string& call : calls_)
        out += (out.empty() ? "" : ", ") + call;
    return out;
}

int GpioRecorder::Record(const std::string& text) {
    calls_.push_back(text);
    for (Rule& r : rules_)
        if (text.rfind(r.prefix, 0) == 0 && r.seen++ == r.nth) return r.error;
    return 0;
}

std::string GpioRecorder::Offsets(const gpiod_line_bulk* bulk) const {
    std::string text;
    for (unsigned i = 0; i < bulk->num_lines; i++)
        for (const auto& [line, offset] : handed_)
            if (line == bulk->lines[i]) {
                text += " " + std::to_string(offset);
                break;
            }
    return text;
}
