# Run by the build (cmake -DSOURCE_DIR=... -DSTAMP=... -P include_check.cmake): every source
# and header of the program names what it includes by its folder ("programmer/signal.h"), found
# through the include roots its folder declares. A path that climbs ("../programmer/signal.h")
# or starts at the root would reach the source tree past those roots, so it stops the build.
# The tests, the benchmarks and the build trees are not the program's and may reach anywhere.
set(sources "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder ${folders})
    if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND
       NOT folder MATCHES "^(tests|bench|build.*|cmake|\\..*)$")
        file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
             ${SOURCE_DIR}/${folder}/*.h)
        list(APPEND sources ${found})
    endif()
endforeach()
set(refused "")
foreach(source ${sources})
    # One list item a line: what CMake's lists would take apart or join (; [ ] \) is blanked.
    file(READ ${SOURCE_DIR}/${source} text)
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include")
            continue()
        endif()
        # A name in quotes or angle brackets, or one a macro gives (which no check could see).
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
            set(name ${CMAKE_MATCH_1})
            if(name MATCHES "(^|/)\\.\\.(/|$)" OR name MATCHES "^/")
                string(APPEND refused "\n  ${source}:${number}: #include \"${name}\"")
            endif()
        else()
            string(APPEND refused "\n  ${source}:${number}: ${line}")
        endif()
    endforeach()
endforeach()
if(refused)
    message(FATAL_ERROR "An include outside the include roots (a folder includes another by its "
                        "folder's name, \"programmer/signal.h\", and only one it declares in its "
                        "CMakeLists.txt):${refused}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
