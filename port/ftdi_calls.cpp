// The real entries of the libftdi table. Each is a thin wrapper with the table's signature;
// the usbfs descriptor is found among the process's own descriptors by the device's bus and
// address, since libusb hands it out through no call of its own.
#include "port/ftdi_calls.h"

#include <cstdio>
#include <dirent.h>
#include <libusb.h>
#include <string>
#include <unistd.h>

namespace {

ftdi_context* Create() {
    return ftdi_new();
}
void Destroy(ftdi_context* ftdi) {
    ftdi_free(ftdi);
}
int SetInterface(ftdi_context* ftdi, ftdi_interface interface) {
    return ftdi_set_interface(ftdi, interface);
}
int Open(ftdi_context* ftdi, int vendor, int product, const char* serial) {
    return ftdi_usb_open_desc(ftdi, vendor, product, nullptr, serial && *serial ? serial : nullptr);
}
int Reset(ftdi_context* ftdi) {
    return ftdi_usb_reset(ftdi);
}
int SetLatency(ftdi_context* ftdi, unsigned char milliseconds) {
    return ftdi_set_latency_timer(ftdi, milliseconds);
}
int SetBitmode(ftdi_context* ftdi, unsigned char mask, unsigned char mode) {
    return ftdi_set_bitmode(ftdi, mask, mode);
}
int Flush(ftdi_context* ftdi) {
    return ftdi_tcioflush(ftdi);
}
int Write(ftdi_context* ftdi, const unsigned char* bytes, int size) {
    return ftdi_write_data(ftdi, bytes, size);
}
int Read(ftdi_context* ftdi, unsigned char* bytes, int size) {
    return ftdi_read_data(ftdi, bytes, size);
}
int Close(ftdi_context* ftdi) {
    return ftdi_usb_close(ftdi);
}
const char* ErrorString(ftdi_context* ftdi) {
    return ftdi_get_error_string(ftdi);
}

int UsbDescriptor(ftdi_context* ftdi) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr) return -1;
    libusb_device* device = libusb_get_device(ftdi->usb_dev);
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    int found = -1;
    while (const dirent* entry = readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[128];
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target) == path) found = std::stoi(entry->d_name);
    }
    closedir(fds);
    return found;
}

} // namespace

const FtdiCalls kRealFtdiCalls{Create,     Destroy,     SetInterface, Open,  Reset,
                               SetLatency, SetBitmode,  Flush,        Write, Read,
                               Close,      ErrorString, UsbDescriptor};

FtdiCalls ftdicalls = kRealFtdiCalls;
