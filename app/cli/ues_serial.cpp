// Each UES byte's fuses are shifted least significant bit first, or most significant first
// where the device table says so (uesmsb, the ATF22V10C): the bytes are laid on the fuses in
// the order in which the JEDEC writer reads them back for "N UES". The writer's text always
// declares G0, so a map that sets the security fuse gets its G1 back.
#include "app/cli/ues_serial.h"

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_writer.h"

namespace cli {
namespace {

int BitOfFuse(const GALINFO& info, int fuse) {
    return info.uesmsb ? 7 - fuse : fuse;
}

} // namespace

std::vector<uint8_t> UesBytesOfMap(int type, const char* fuses) {
    const GALINFO& info = galinfo[type];
    std::vector<uint8_t> bytes(static_cast<size_t>(info.uesbytes), 0);
    for (int j = 0; j < info.uesbytes; ++j)
        for (int i = 0; i < 8; ++i)
            if (fuses[info.uesfuse + 8 * j + i])
                bytes[static_cast<size_t>(j)] |= static_cast<uint8_t>(1u << BitOfFuse(info, i));
    return bytes;
}

MapValue MapWithSerial(const MapValue& map, const std::vector<uint8_t>& bytes) {
    const GALINFO& info = galinfo[map.type];
    MapValue value = map;
    for (int j = 0; j < info.uesbytes && j < static_cast<int>(bytes.size()); ++j)
        for (int i = 0; i < 8; ++i)
            value.fuses[static_cast<size_t>(info.uesfuse + 8 * j + i)] =
                static_cast<char>((bytes[static_cast<size_t>(j)] >> BitOfFuse(info, i)) & 1);
    static char text[kGalBufferSize + 1];
    FormatJEDEC(map.type, value.fuses.data(), text);
    value.text = text;
    if (value.security) {
        const size_t g0 = value.text.find("*G0*");
        if (g0 != std::string::npos) value.text[g0 + 2] = '1';
    }
    return value;
}

} // namespace cli
