// The port trace when its file fails: the error is kept once with the file's name and the
// reason, the lines stop, and the next trace starts clean; a FIFO nobody reads is refused
// instead of waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "port/trace.h"
#include "tests/support/engine_support.h"

namespace {

TEST(TraceTest, AFailedWriteIsKeptOnceAndTheNextTraceStartsClean) {
    ASSERT_TRUE(OpenPortTrace("/dev/full"));
    EXPECT_EQ(PortTraceError(), "");
    for (int i = 0; i < 3; ++i)
        TracePortAccess(true, 0x37A, 0x0E);
    ClosePortTrace();
    EXPECT_EQ(PortTraceError(),
              "the trace /dev/full could not be written: No space left on device");

    TempDir dir;
    ASSERT_TRUE(OpenPortTrace(dir.File("port.trace")));
    EXPECT_EQ(PortTraceError(), "");
    TracePortAccess(false, 0x379, 0x7F);
    ClosePortTrace();
    EXPECT_EQ(PortTraceError(), "");
    const std::string trace = ReadFileBytes(dir.File("port.trace"));
    EXPECT_EQ(trace.substr(trace.find(' ')), " R 0379 7F\n"); // after the time

    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    EXPECT_FALSE(OpenPortTrace(dir.File("fifo")));
}

} // namespace
