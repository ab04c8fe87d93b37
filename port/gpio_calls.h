// The libgpiod (v1 API) calls through which the GPIO adapter reaches the kernel's GPIO
// character device, gathered in one table of function pointers as the kernel calls are for
// ppdev. Tests and the GPIO model (board/gpio_model.h) put their own table in place to see
// every call and every line value; the program never changes it. The calls keep libgpiod's
// form: -1 (or a null pointer) and errno on failure.
#pragma once

#include <gpiod.h>

struct GpioCalls {
    gpiod_chip* (*openChip)(const char* name); // gpiod_chip_open_lookup
    void (*closeChip)(gpiod_chip* chip);
    int (*getLines)(gpiod_chip* chip, unsigned int* offsets, unsigned int count,
                    gpiod_line_bulk* bulk);
    // gpiod_line_request_bulk_output with these starting values; `descriptor` receives the
    // request's descriptor (the kernel's line handle), which the guard shares
    int (*requestOutputs)(gpiod_line_bulk* bulk, const char* consumer, const int* values,
                          int* descriptor);
    int (*requestInput)(gpiod_line* line, const char* consumer);
    int (*setValues)(gpiod_line_bulk* bulk, const int* values);
    int (*getValue)(gpiod_line* line);
    void (*release)(gpiod_line_bulk* bulk);
    // The lines live in this program (the model, a test's stand-in): no guard process could
    // reach them, so the guard notes its power-down and the program makes it (port/guard.h).
    // False for the real library, whose lines without their request's descriptor are refused.
    bool inProgram = false;
};

extern const GpioCalls kRealGpioCalls;

// What the GPIO adapter calls; kRealGpioCalls unless a test or the model has put another here.
extern GpioCalls gpiocalls;
