// Never built by the build itself: a function as logic/ might write it, writing a port register
// through a declaration of its own. It links, since the platform that logic/ declares links the
// port side for itself, but the link check refuses it (link_check_refuses_a_call_behind_a_declared_folder).
#include <cstdint>

int outp(uint16_t address, int value);

void WriteDataFromLogic() {
    outp(0x378, 0x01);
}
