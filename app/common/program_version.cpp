// Reading the block through the platform's version calls, as the About box does.
#include "app/common/program_version.h"

#include "notice/version_info.h"
#include "platform/shell.h"

namespace startup {

std::string ProgramVersion() {
    KeepVersionBlock();
    char path[4096];
    GetModuleFileName(0, path, sizeof path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(path, &handle);
    std::string data(size, '\0');
    void* value = nullptr;
    UINT length = 0;
    if (size && GetFileVersionInfo(path, handle, size, data.data()) &&
        VerQueryValue(data.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length) &&
        value)
        return static_cast<const char*>(value);
    return "(no version information)";
}

} // namespace startup
