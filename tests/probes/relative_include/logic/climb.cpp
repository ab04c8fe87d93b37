// Never built: the include check refuses it, as it refuses any such line in logic/.
#include "../programmer/signal.h"

void RaiseVpp() {
    SetVPP(1);
}
