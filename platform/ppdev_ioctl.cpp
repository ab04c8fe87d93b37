// The ioctl wrapper for ppdev; see ppdev_ioctl.h for why it stands alone.
#include "platform/ppdev_ioctl.h"

#include <cerrno>
#include <sys/ioctl.h>

int PpdevIoctl(int fd, unsigned long request, void* argument) {
    return ioctl(fd, request, argument) == 0 ? 0 : errno;
}
