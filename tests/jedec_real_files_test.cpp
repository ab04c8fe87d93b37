// Real-world .jed files from many fuse-map generators, and our own in the same layouts, each
// loaded as a person would load it: the framing removed, the text accepted without a checksum
// question, the fuses and the security fuse equal to what a plain reading of the L and G
// fields gives, and the map written and read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_reader.h"
#include "jedec/map_reader.h"
#include "jedec/jedec_writer.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"
#include "tests/support/real_jedec_files.h"
#include "tests/support/shared_fixtures.h"
#include "tests/support/stand_in_window.h"
#include "ui/jedec_commands.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    return ReadFileBytes(path.string());
}

// A plain reading, independent of the reader's state machine: the text between the first
// STX and the ETX after it (or all of it), split at '*'; F fields set the default, L fields
// give a number and then 0/1 digits among white space. The C and G fields' values too.
struct Reading {
    std::vector<char> fuses = std::vector<char>(kFuseMapSize, 0);
    int fuseCount = 0; // QF
    long checksum = -1;
    int security = 0;
    bool ok = true;
};

Reading ReadPlainly(const std::string& text) {
    Reading r;
    std::vector<std::string> fields;
    size_t start = text.find('*');
    while (start != std::string::npos) {
        const size_t end = text.find('*', start + 1);
        fields.push_back(text.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        start = end;
    }
    for (std::string f : fields) {
        f.erase(0, f.find_first_not_of(" \t\r\n\v\f"));
        if (f.empty()) continue;
        if (f[0] == 'F') {
            const size_t d = f.find_first_of("01");
            std::fill(r.fuses.begin(), r.fuses.end(), static_cast<char>(f[d] - '0'));
        } else if (f[0] == 'L') {
            size_t i = 1;
            int address = 0;
            while (i < f.size() && isdigit(static_cast<unsigned char>(f[i])))
                address = address * 10 + (f[i++] - '0');
            for (; i < f.size(); ++i) {
                if (f[i] == '0' || f[i] == '1')
                    r.fuses.at(address++) = static_cast<char>(f[i] - '0');
                else if (!isspace(static_cast<unsigned char>(f[i])))
                    r.ok = false;
            }
        } else if (f.rfind("QF", 0) == 0) {
            r.fuseCount = std::stoi(f.substr(2));
        } else if (f[0] == 'C') {
            r.checksum = std::stol(f.substr(1), nullptr, 16);
        } else if (f[0] == 'G') {
            r.security = f[f.find_first_of("01")] - '0';
        }
    }
    return r;
}

unsigned PlainChecksum(const Reading& r) {
    unsigned sum = 0;
    for (int i = 0; i < r.fuseCount; ++i)
        sum += r.fuses[i] ? 1u << (i % 8) : 0;
    return sum & 0xFFFF;
}

class RealFilesTest : public EngineTest {};

void LoadReadAndWriteBack(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const GALTYPE type = real_jedec::TypeOfName(name);
        ASSERT_NE(type, UNKNOWN);

        std::string text = ReadFile(file).substr(0, 16384);
        text = text.substr(0, text.find('\0'));
        if (const size_t stx = text.find('\x02'); stx != std::string::npos) {
            text.erase(0, stx + 1);
            text = text.substr(0, text.find('\x03'));
        }

        ResetEngine();
        engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDCANCEL; });
        engine::SetFileDialogResponder(
            [&](const engine::FileDialogCall&) -> std::optional<std::string> {
                return file.string();
            });
        memset(fusemap, 0, sizeof fusemap);
        stand_in::WithWindow(type, [&](HWND dlg) {
            LoadJEDEC(dlg);
            EXPECT_EQ(stand_in::Editor(dlg).text, text);
        });
        // The only box a good file may bring is the reader's warning about a field it skips.
        const size_t boxes = engine::MessageBoxLog().size();
        for (const auto& call : engine::MessageBoxLog())
            if (mapreport.warnings.empty() || call.text.rfind("Warning in JEDEC:", 0) != 0)
                ADD_FAILURE() << call.text;
        EXPECT_EQ(mapreport.refusal, kMapAccepted);
        EXPECT_EQ(gal, type);

        const Reading plain = ReadPlainly(text);
        EXPECT_EQ(security, plain.security);
        EXPECT_TRUE(plain.ok);
        EXPECT_TRUE(std::equal(plain.fuses.begin(), plain.fuses.end(), fusemap));
        EXPECT_TRUE(plain.fuseCount == galinfo[type].fuses ||
                    (Is22V10Family(type) && plain.fuseCount == 5828) || // p22v10: no UES
                    (type == ATF22V10C && plain.fuseCount == 5893));    // power-down fuse
        if (plain.checksum > 0) {
            EXPECT_EQ(PlainChecksum(plain), plain.checksum);
        }

        char want[kFuseMapSize];
        memcpy(want, fusemap, sizeof want);
        FormatJEDEC(type, fusemap, galbuffer);
        memset(fusemap, 1, sizeof fusemap);
        MapReport report;
        ReadMapText(galbuffer, type, &report);
        EXPECT_EQ(report.refusal, kMapAccepted);
        EXPECT_FALSE(report.checksumDiffers);
        EXPECT_EQ(memcmp(fusemap, want, galinfo[type].fuses), 0);
        EXPECT_EQ(engine::MessageBoxLog().size(), boxes);
    }
}

TEST_F(RealFilesTest, EveryFileLoadsReadsAndWritesBack) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    const std::vector<fs::path> files = real_jedec::Files();
    ASSERT_EQ(files.size(), 32u) << real_jedec::Folder();
    LoadReadAndWriteBack(files);
}

TEST_F(RealFilesTest, EveryOwnFileLoadsReadsAndWritesBack) {
    const std::vector<fs::path> files = real_jedec::Files(real_jedec::OwnFolder());
    ASSERT_FALSE(files.empty()) << real_jedec::OwnFolder();
    LoadReadAndWriteBack(files);
}

struct HandRead {
    const char* file;
    int fuse;
    int value;
};

void ExpectFuses(const fs::path& folder, const std::vector<HandRead>& cases) {
    for (const HandRead& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " fuse " + std::to_string(c.fuse));
        std::string text = ReadFile(folder / c.file);
        text.erase(0, text.find('\x02') + 1);
        text = text.substr(0, text.find('\x03'));
        memset(fusemap, 7, sizeof fusemap);
        engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDCANCEL; });
        MapReport report;
        ReadMapText(text.c_str(), UNKNOWN, &report);
        EXPECT_EQ(report.refusal, kMapAccepted);
        EXPECT_FALSE(report.checksumDiffers);
        EXPECT_EQ(fusemap[c.fuse], c.value);
    }
}

TEST_F(RealFilesTest, FusesReadByHand) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ExpectFuses(real_jedec::Folder(),
                {
                    // "L0000 11111111111110111...", "L2048 00010000", "L2192 1", "L2193 0"
                    {"gal16v8-z80comp2-glue-galasm-handedited.jed", 12, 1},
                    {"gal16v8-z80comp2-glue-galasm-handedited.jed", 13, 0},
                    {"gal16v8-z80comp2-glue-galasm-handedited.jed", 2051, 1},
                    {"gal16v8-z80comp2-glue-galasm-handedited.jed", 2192, 1},
                    {"gal16v8-z80comp2-glue-galasm-handedited.jed", 2193, 0},
                    // F1, "L0    1011 1111 ...", "L32   ... 1101", "L2192 01"
                    {"gal16v8-decade-counter-handmade.jed", 0, 1},
                    {"gal16v8-decade-counter-handmade.jed", 1, 0},
                    {"gal16v8-decade-counter-handmade.jed", 62, 0},
                    {"gal16v8-decade-counter-handmade.jed", 100, 1},
                    {"gal16v8-decade-counter-handmade.jed", 2192, 0},
                    {"gal16v8-decade-counter-handmade.jed", 2193, 1},
                    // F0, "L00320 11010111..."
                    {"gal20v8-mame-simple-mode-cupl.jed", 0, 0},
                    {"gal20v8-mame-simple-mode-cupl.jed", 320, 1},
                    {"gal20v8-mame-simple-mode-cupl.jed", 322, 0},
                    {"gal20v8-mame-simple-mode-cupl.jed", 323, 1},
                    // Fields out of address order: "L05826 10", "L05368 1111111111111111011..."
                    {"gal22v10-dff2-icarus-verilog.jed", 5826, 1},
                    {"gal22v10-dff2-icarus-verilog.jed", 5827, 0},
                    {"gal22v10-dff2-icarus-verilog.jed", 5383, 1},
                    {"gal22v10-dff2-icarus-verilog.jed", 5384, 0},
                });
}

TEST_F(RealFilesTest, OwnFusesReadByHand) {
    ExpectFuses(
        real_jedec::OwnFolder(),
        {
            // F1, "L0    1010 0111 ...", rows left out stay 1, "L2120  0011  1111", "L2192  01"
            {"gal16v8-registered-counter-handmade.jed", 0, 1},
            {"gal16v8-registered-counter-handmade.jed", 1, 0},
            {"gal16v8-registered-counter-handmade.jed", 4, 0},
            {"gal16v8-registered-counter-handmade.jed", 64, 1},
            {"gal16v8-registered-counter-handmade.jed", 2121, 0},
            {"gal16v8-registered-counter-handmade.jed", 2122, 1},
            {"gal16v8-registered-counter-handmade.jed", 2130, 0},
            {"gal16v8-registered-counter-handmade.jed", 2192, 0},
            {"gal16v8-registered-counter-handmade.jed", 2193, 1},
            // "L0000" on its own line, then rows on the lines after it
            {"gal20v8-complex-eqn2jed.jed", 39, 1},
            {"gal20v8-complex-eqn2jed.jed", 40, 1},
            {"gal20v8-complex-eqn2jed.jed", 41, 0},
            {"gal20v8-complex-eqn2jed.jed", 2314, 0},
            {"gal20v8-complex-eqn2jed.jed", 2567, 1},
            // Fields out of address order: "L05826 11", "L05412 1111...0111" (fuse 36 of its row)
            {"atf22v10b-out-of-order-no-etx.jed", 5827, 1},
            {"atf22v10b-out-of-order-no-etx.jed", 5447, 1},
            {"atf22v10b-out-of-order-no-etx.jed", 5448, 0},
            {"atf22v10b-out-of-order-no-etx.jed", 5460, 1},
            // The first frame's F0, not the second's F1
            {"gal22v10-two-frames.jed", 0, 0},
            {"gal22v10-two-frames.jed", 4360, 0},
            {"gal22v10-two-frames.jed", 4361, 1},
            // "2048 1000 0000" lost its L: the XOR bit stays 0
            {"gal16v8-missing-l.jed", 2048, 0},
            {"gal16v8-missing-l.jed", 1, 0},
            {"gal16v8-missing-l.jed", 2192, 1},
            // CR-only line ends
            {"atf16v8b-decoder-notes-cr.jed", 1, 0},
            {"atf16v8b-decoder-notes-cr.jed", 2, 1},
            {"atf16v8b-decoder-notes-cr.jed", 773, 1},
            {"atf16v8b-decoder-notes-cr.jed", 772, 0},
        });
}

} // namespace
