// The one ioctl call of the ppdev device, kept in a file of its own: <sys/ioctl.h> declares
// a global ioctl() that cannot share a translation unit with the I/O space's namespace ioctl.
#pragma once

// Returns 0, or the errno value of the failure.
int PpdevIoctl(int fd, unsigned long request, void* argument);
