// The whole program under the Qt view, for the view's suites: the system's resources, the
// emulated board with a GAL16V8 at LPT1 0x378 on the virtual clock, the BIOS table naming it
// alone, a fresh profile, a fixed local time, and the Qt view installed on the engine.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <cstring>
#include <ctime>

#include "app/window/verify_details.h"
#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/localtime.h"
#include "platform/qt/qt_view.h"
#include "platform/win.h"
#include "port/ports.h"
#include "tests/support/board_support.h"
#include "tests/support/program_start.h"
#include "tests/qt/qt_person.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace qt_test {

class QtProgramTest : public board_test::BoardEngineTest {
  protected:
    void SetUp() override {
        BoardEngineTest::SetUp();
        RegisterResources();
        UseBoard(board::ChipType::GAL16V8);
        const uint16_t table[3] = {board_test::kRigBase, 0, 0};
        SetPrinterPortTable(table);
        StartLikeANewProgram(temp());
        fusereport::InstallVerifyDetails(); // as the window program does
        hInstance = 1;
        appicon = LoadIcon(1, kAppIcon);
        view_.Install();
    }
    void TearDown() override {
        // Windows of ended dialogs go with the deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FixLocalTime(nullptr);
        BoardEngineTest::TearDown();
    }

    qtview::QtView view_;
};

// The person's last step closes the idle main window; runs the program with that person.
inline void CloseAndRun(Person& person) {
    person.Then("close", [] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { w->close(); });
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
}

} // namespace qt_test
