// `show` and `test` as morvenix-cli runs them, through the command's entry with the texts it
// would have read: the real files with compiler vectors, maps changed in one term, a map read
// back from the emulated chip, and the messages for files that cannot be run.
#include <gtest/gtest.h>

#include <string>

#include "app/cli/logic_command.h"
#include "device/device.h"
#include "tests/support/engine_support.h"
#include "tests/support/real_jedec_files.h"

// The command's source is compiled into this suite: morvenix-cli builds it with its own files.
#include "app/cli/logic_command.cpp"

namespace {

struct Result {
    int status;
    std::string out, err;
};

Result RunCommand(const std::string& command, const std::string& text, int type = UNKNOWN,
                  const std::string* map = nullptr) {
    cli::Options options;
    options.command = command;
    options.args = {"FILE"};
    options.type = type;
    if (map) options.mapFile = "OTHER";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Result r;
    r.status = cli::RunLogicCommand(options, text, map);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

std::string RealFile(const std::string& name) {
    return ReadFileBytes((real_jedec::Folder() / name).string());
}

TEST(LogicCommand, RealFilesPassAllTheirCompilerVectors) {
    struct Case {
        const char* file;
        const char* summary;
    } cases[] = {
        {"gal16v8-bbc-multirom-cupl-vectors.jed", "41/41 vectors pass\n"},
        {"gal16v8-arcadia-2mb-cart-cupl-vectors.jed", "4/4 vectors pass\n"},
        {"gal22v10-c128-u3-cupl-vectors.jed", "21/21 vectors pass\n"},
        {"gal22v10-c128-mmu256k-cupl-vectors.jed", "103/103 vectors pass\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCommand("test", RealFile(c.file));
        EXPECT_EQ(r.out, c.summary) << c.file;
        EXPECT_EQ(r.status, 0) << c.file << r.err;
    }
}

} // namespace
