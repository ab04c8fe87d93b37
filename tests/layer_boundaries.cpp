// Built once for each folder with the include roots that folder's own code gets
// (tests/CMakeLists.txt, which defines SEES_X for every folder X the folder declares and
// MAY_SEE_X for one it may still see for now): the build stops when a folder sees the headers
// of a folder it does not declare, or misses those of one it does. So the platform stays free
// of the system, the board of the system's view of the lines, the device table of everything
// above it, and logic/ can never drive a port: neither the signal layer nor the port side is
// in its reach. A table two folders share (the wiring, read by the board and the signal layer)
// therefore lives where both may look: the port side, port/.
//
// A folder whose sources are compiled from its include root (COMPILED_FROM_ROOT, and FOLDER_X
// for folder X) has this probe compiled from there as well: an include that climbs out of the
// folder into another, as "../programmer/signal.h" in logic/ or "../ui/commands.h" in ops/
// would, finds nothing, whatever the folder declares. (One that climbs further, out of the
// build tree, is refused before anything is compiled: cmake/include_check.cmake.)
#if defined(COMPILED_FROM_ROOT)
#if !defined(FOLDER_PROGRAMMER) &&                                                                 \
    (__has_include("../programmer/signal.h") || __has_include("../../programmer/signal.h"))
#error "an include that climbs out of the folder reaches programmer/"
#endif
#if !defined(FOLDER_UI) &&                                                                         \
    (__has_include("../ui/commands.h") || __has_include("../../ui/commands.h"))
#error "an include that climbs out of the folder reaches ui/"
#endif
#if !defined(FOLDER_PORT) &&                                                                       \
    (__has_include("../port/wiring.h") || __has_include("../../port/wiring.h"))
#error "an include that climbs out of the folder reaches port/"
#endif
#if !defined(FOLDER_DEVICE) &&                                                                     \
    (__has_include("../device/device.h") || __has_include("../../device/device.h"))
#error "an include that climbs out of the folder reaches device/"
#endif
#endif

#if __has_include("port/wiring.h")
#if !defined(SEES_PORT) && !defined(MAY_SEE_PORT)
#error "port/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_PORT)
#error "a folder that declares port/ does not see it"
#endif

#if __has_include("platform/windef.h")
#if !defined(SEES_PLATFORM) && !defined(MAY_SEE_PLATFORM)
#error "platform/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_PLATFORM)
#error "a folder that declares platform/ does not see it"
#endif

#if __has_include("platform/qt/qt_program.h")
#if !defined(SEES_QTVIEW) && !defined(MAY_SEE_QTVIEW)
#error "platform/qt/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_QTVIEW)
#error "a folder that declares platform/qt/ does not see it"
#endif

#if __has_include("board/chip.h")
#if !defined(SEES_BOARD) && !defined(MAY_SEE_BOARD)
#error "board/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_BOARD)
#error "a folder that declares board/ does not see it"
#endif

#if __has_include("device/device.h")
#if !defined(SEES_DEVICE) && !defined(MAY_SEE_DEVICE)
#error "device/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_DEVICE)
#error "a folder that declares device/ does not see it"
#endif

#if __has_include("notice/message.h")
#if !defined(SEES_NOTICE) && !defined(MAY_SEE_NOTICE)
#error "notice/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_NOTICE)
#error "a folder that declares notice/ does not see it"
#endif

#if __has_include("jedec/jedec_reader.h")
#if !defined(SEES_JEDEC) && !defined(MAY_SEE_JEDEC)
#error "jedec/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_JEDEC)
#error "a folder that declares jedec/ does not see it"
#endif

#if __has_include("programmer/signal.h")
#if !defined(SEES_PROGRAMMER) && !defined(MAY_SEE_PROGRAMMER)
#error "programmer/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_PROGRAMMER)
#error "a folder that declares programmer/ does not see it"
#endif

#if __has_include("asm/assemble.h")
#if !defined(SEES_ASM) && !defined(MAY_SEE_ASM)
#error "asm/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_ASM)
#error "a folder that declares asm/ does not see it"
#endif

#if __has_include("ops/signature.h")
#if !defined(SEES_OPS) && !defined(MAY_SEE_OPS)
#error "ops/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_OPS)
#error "a folder that declares ops/ does not see it"
#endif

#if __has_include("session/session.h")
#if !defined(SEES_SESSION) && !defined(MAY_SEE_SESSION)
#error "session/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_SESSION)
#error "a folder that declares session/ does not see it"
#endif

#if __has_include("ui/resources.h")
#if !defined(SEES_UI) && !defined(MAY_SEE_UI)
#error "ui/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_UI)
#error "a folder that declares ui/ does not see it"
#endif

#if __has_include("logic/model.h")
#if !defined(SEES_LOGIC) && !defined(MAY_SEE_LOGIC)
#error "logic/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_LOGIC)
#error "a folder that declares logic/ does not see it"
#endif

#if __has_include("app/common/startup.h")
#if !defined(SEES_APP_COMMON) && !defined(MAY_SEE_APP_COMMON)
#error "app/common/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_APP_COMMON)
#error "a folder that declares app/common/ does not see it"
#endif

#if __has_include("app/window/verify_details.h")
#if !defined(SEES_APP_WINDOW) && !defined(MAY_SEE_APP_WINDOW)
#error "app/window/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_APP_WINDOW)
#error "a folder that declares app/window/ does not see it"
#endif

#if __has_include("app/cli/options.h")
#if !defined(SEES_APP_CLI) && !defined(MAY_SEE_APP_CLI)
#error "app/cli/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_APP_CLI)
#error "a folder that declares app/cli/ does not see it"
#endif

#if __has_include("vm/host_board.h")
#if !defined(SEES_VM) && !defined(MAY_SEE_VM)
#error "vm/ is in the reach of a folder that does not declare it"
#endif
#elif defined(SEES_VM)
#error "a folder that declares vm/ does not see it"
#endif
