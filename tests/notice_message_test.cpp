// Message, through which every message of the system goes, and the wait cursor, checked
// through the engine's logs.
#include <gtest/gtest.h>

#include <string>

#include "notice/message.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"

namespace {

class MessageTest : public EngineTest {};

TEST_F(MessageTest, FormatsBeepsByIconAndReturnsTheButton) {
    struct Case {
        const char* caption;
        UINT flags;
        int answer;
        std::string wantCaption;
        UINT wantBeep;
    };
    const Case cases[] = {
        {nullptr, MB_OKCANCEL, IDCANCEL, "Morvenix", 0x00},
        {"Other", MB_ICONEXCLAMATION, IDOK, "Other", 0x30},
        {nullptr, MB_ICONQUESTION | MB_YESNOCANCEL, IDNO, "Morvenix", 0x20},
    };
    for (const Case& c : cases) {
        engine::Reset();
        engine::SetUnansweredHandler([](const std::string& what) { ADD_FAILURE() << what; });
        engine::SetMessageBoxResponder([&](const engine::MessageBoxCall&) { return c.answer; });
        EXPECT_EQ(Message(0, "Checksum given %04X calculated %04X %s", c.caption, c.flags, 0xcf,
                          0x00CE, "x"),
                  c.answer);
        ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
        const engine::MessageBoxCall& call = engine::MessageBoxLog()[0];
        EXPECT_EQ(call.text, "Checksum given 00CF calculated 00CE x");
        EXPECT_EQ(call.caption, c.wantCaption);
        EXPECT_EQ(call.flags, c.flags);
        ASSERT_EQ(engine::BeepLog().size(), 1u);
        EXPECT_EQ(engine::BeepLog()[0], c.wantBeep);
    }
}

TEST_F(MessageTest, WaitCursorShowsTheHourglassAndThenTheArrow) {
    WaitCursor(1);
    EXPECT_EQ(engine::CurrentCursorId(), IDC_WAIT);
    // No window of ours has a class cursor, so off gives the standard arrow.
    WaitCursor(0);
    EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
}

// A face without a window (morvenix-cli) installs no window teller and no cursor: a message
// nobody takes goes to stderr, and no button counts as pressed, so no question is a yes.
TEST_F(MessageTest, WithoutAWindowAMessageGoesToStderrAndNoButtonIsPressed) {
    const TELLPROC window = windowTeller;
    const CURSORPROC cursor = waitCursorHook;
    windowTeller = nullptr;
    waitCursorHook = nullptr;
    engine::SetUnansweredHandler([](const std::string& what) { ADD_FAILURE() << what; });
    testing::internal::CaptureStderr();
    const int button = Message(0, "Replace the %s?", nullptr, MB_ICONQUESTION | MB_YESNO, "chip");
    WaitCursor(1);
    const std::string said = testing::internal::GetCapturedStderr();
    windowTeller = window;
    waitCursorHook = cursor;
    EXPECT_EQ(button, 0);
    EXPECT_EQ(said, "Morvenix: Replace the chip?\n");
    EXPECT_TRUE(engine::MessageBoxLog().empty());
    EXPECT_TRUE(engine::BeepLog().empty());
    EXPECT_NE(engine::CurrentCursorId(), IDC_WAIT);
}

} // namespace
