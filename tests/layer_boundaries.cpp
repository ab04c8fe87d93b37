// Built once for each of the lowest layers with that layer's include roots (tests/CMakeLists.txt):
// the build stops when a layer sees the headers of a folder it does not link, which is what
// keeps the platform free of the system, the board free of the system's view of the lines,
// and the device table free of everything above it. A table the board shares with the signal
// layer (the wiring) therefore lives where both may look: the port side, port/.
#if defined(PROBE_PORT) && __has_include("platform/windef.h")
#error "the port side sees nothing of the windowing platform"
#endif
#if !defined(PROBE_PORT) && !__has_include("platform/windef.h")
#error "every layer above the port side sees the platform"
#endif
#if !__has_include("port/wiring.h")
#error "every layer sees the port side"
#endif
#if __has_include("platform/qt/qt_program.h")
#error "only the Qt view and the window program see platform/qt"
#endif
#if __has_include("app/common/startup.h")
#error "only the programs see app/"
#endif
#if __has_include("ui/resources.h")
#error "a layer below the system's upper folders sees ui/"
#endif
#if __has_include("jedec/jedec_reader.h")
#error "a layer below the system's upper folders sees jedec/"
#endif
#if __has_include("programmer/signal.h")
#error "a layer below the system's upper folders sees programmer/"
#endif
#if __has_include("ops/signature.h")
#error "a layer below the system's upper folders sees ops/"
#endif

#if (defined(PROBE_PORT) || defined(PROBE_PLATFORM) || defined(PROBE_BOARD)) && \
    __has_include("device/globals.h")
#error "the platform and the board see the device table"
#endif
#if defined(PROBE_DEVICE) && !__has_include("device/globals.h")
#error "the device folder sees its own headers"
#endif

#if defined(PROBE_BOARD) && !__has_include("board/chip.h")
#error "the board sees its own headers"
#endif
#if !defined(PROBE_BOARD) && __has_include("board/chip.h")
#error "only the board's users see the board"
#endif
