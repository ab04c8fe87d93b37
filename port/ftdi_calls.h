// The libftdi calls through which the FTDI adapter reaches its USB device, gathered in one
// table of function pointers as the kernel calls are for ppdev. Tests and the adapter's model
// (board/ftdi_model.h) put their own table in place to see every call and every MPSSE byte;
// the program never changes it. The calls keep libftdi's form: a negative result is a failure,
// and errorString tells it.
#pragma once

#include <ftdi.h>

struct FtdiCalls {
    ftdi_context* (*create)();           // ftdi_new
    void (*destroy)(ftdi_context* ftdi); // ftdi_free
    int (*setInterface)(ftdi_context* ftdi, ftdi_interface interface);
    // ftdi_usb_open_desc: the first device of that vendor and product, or the one with that
    // serial number ("" for any)
    int (*open)(ftdi_context* ftdi, int vendor, int product, const char* serial);
    int (*reset)(ftdi_context* ftdi); // ftdi_usb_reset
    int (*setLatency)(ftdi_context* ftdi, unsigned char milliseconds);
    int (*setBitmode)(ftdi_context* ftdi, unsigned char mask, unsigned char mode);
    int (*flush)(ftdi_context* ftdi); // ftdi_tcioflush: both directions
    int (*write)(ftdi_context* ftdi, const unsigned char* bytes, int size);
    int (*read)(ftdi_context* ftdi, unsigned char* bytes, int size); // what has arrived, or 0
    int (*close)(ftdi_context* ftdi);                                // ftdi_usb_close
    const char* (*errorString)(ftdi_context* ftdi);
    // The process's descriptor of the open device's usbfs file (/dev/bus/usb/BBB/DDD), which
    // holds the claim on the interface; -1 when none is found.
    int (*usbDescriptor)(ftdi_context* ftdi);
    // The device lives in this program (the model, a test's stand-in): no guard process could
    // reach it, so the guard notes its power-down and the program makes it (port/guard.h).
    // False for the real library, whose adapter without its descriptor is refused.
    bool inProgram = false;
};

extern const FtdiCalls kRealFtdiCalls;

// What the FTDI adapter calls; kRealFtdiCalls unless a test or the model has put another here.
extern FtdiCalls ftdicalls;
