// The main of a Qt view suite: one QApplication (on the offscreen platform the suites run
// with) for all its tests. Include it in exactly one file per suite.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

// The font configuration and desktop-bus libraries keep a few blocks until the process
// ends; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The suites run without a screen, also when listed or started by hand.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
