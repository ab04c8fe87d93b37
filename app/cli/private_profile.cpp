// The private profile, kept by the profile layer in memory.
#include "app/cli/private_profile.h"

#include "platform/profile.h"

namespace cli {

void UsePrivateProfile(bool copyUser) {
    MoveProfileToMemory(copyUser);
}

} // namespace cli
