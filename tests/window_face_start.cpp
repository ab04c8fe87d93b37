// Every test program starts as the window does: Message shows its box with the sound, the
// editor takes the caret after "Error in JEDEC", and the wait cursor is the window's. A test
// of what happens without a window takes them out for its length.
#include "ui/window_face.h"

namespace {
const bool installed = (InstallWindowFace(), true);
} // namespace
