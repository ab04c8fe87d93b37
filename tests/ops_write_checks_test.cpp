// The restore hint of the checks around a write, on the emulated board: a row line that fails
// after the check before the write (ROW5 stuck at 1 carries array row 26 onto the signature
// row, 58) damages the signature, and the hint names the bytes read before, which Write PES
// then puts back; for another chip (a batch's next) there is no hint.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/faults.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "ops/write_checks.h"
#include "tests/support/ops_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

class WriteChecks : public ops_test::OpsTest {};

TEST_F(WriteChecks, ASignatureTheWriteDamagedIsToldWithTheBytesThatRestoreIt) {
    Insert(GAL16V8);
    gal = GAL16V8;
    const int n = galinfo[gal].pesbytes;
    ReadPES(0, pes);
    const Bytes original = board_.Signature();
    ASSERT_EQ(Bytes(pes, pes + n), original);
    ASSERT_TRUE(RowLinesKeepTheSignatureRow(0));
    EXPECT_EQ(SignatureRestoreHint(pes), ""); // as it read before

    board::Faults faults;
    faults.stuck[static_cast<size_t>(board::FaultLine::ROW5)] = true;
    board_.SetFaults(faults);
    ops_test::FillRandom(fusemap, galinfo[gal].fuses, 7);
    TheParameterAnswer().pulse = 10;
    ConfirmThroughTheDialog(kModeWriteGAL);
    WriteGAL(0, fusemap);
    board_.SetFaults(board::Faults{});
    ASSERT_NE(board_.Signature(), original) << "the write did not reach the signature row";

    unsigned char now[16] = {};
    ReadPES(0, now);
    const std::string hint = SignatureRestoreHint(now);
    EXPECT_EQ(hint, "before the last write the signature read " + Hex(original) +
                        ": if the write damaged it, repair the board, then write-pes " +
                        Hex(original) + " restores it");

    // The bytes it names, written back, are the signature again.
    std::istringstream named(hint.substr(hint.rfind("write-pes ") + 10));
    unsigned char restore[16] = {};
    for (int k = 0; k < n; ++k) {
        unsigned value = 0;
        named >> std::hex >> value;
        restore[k] = static_cast<unsigned char>(value);
    }
    ConfirmThroughTheDialog(kModeWritePES);
    WritePES(0, restore);
    EXPECT_EQ(board_.Signature(), original);
    ReadPES(0, now);
    EXPECT_EQ(SignatureRestoreHint(now), "");

    // Another chip in the socket: its signature is not compared with the last one's.
    now[0] ^= 0xFF;
    EXPECT_NE(SignatureRestoreHint(now), "");
    ForgetSignatureBeforeTheWrite();
    EXPECT_EQ(SignatureRestoreHint(now), "");
}

} // namespace
