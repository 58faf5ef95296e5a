// The device calls of a Linux machine: open, ioctl, read, poll and close on /dev/dvb.
#pragma once

#include "UDeviceCalls.h"

class TLinuxDeviceCalls final : public IDeviceCalls
{
public:
    int Open(const std::string& path, int flags) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    int IoctlValue(int fd, unsigned long request, unsigned long value) override;
    std::ptrdiff_t Read(int fd, std::span<std::uint8_t> buffer) override;
    int Poll(int fd, short events, int timeoutMs) override;
    void Close(int fd) override;
};
