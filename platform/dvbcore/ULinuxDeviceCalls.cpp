// Straight system calls; an interrupted call is repeated here so that no caller has to know about EINTR.
#include "ULinuxDeviceCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

template <typename TCall> auto Repeated(TCall call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0) return result;
        if (errno != EINTR) return static_cast<decltype(result)>(-errno);
    }
}

} // namespace

int TLinuxDeviceCalls::Open(const std::string& path, int flags)
{
    return Repeated([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
}

int TLinuxDeviceCalls::Ioctl(int fd, unsigned long request, void* argument)
{
    return Repeated([&] { return ::ioctl(fd, request, argument); });
}

int TLinuxDeviceCalls::IoctlValue(int fd, unsigned long request, unsigned long value)
{
    return Repeated([&] { return ::ioctl(fd, request, value); });
}

std::ptrdiff_t TLinuxDeviceCalls::Read(int fd, std::span<std::uint8_t> buffer)
{
    return Repeated([&] { return static_cast<std::ptrdiff_t>(::read(fd, buffer.data(), buffer.size())); });
}

int TLinuxDeviceCalls::Poll(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    const int result = ::poll(&entry, 1, timeoutMs);
    if (result < 0) return errno == EINTR ? 0 : -errno; // a signal ends the wait early: read again later
    return result == 0 ? 0 : entry.revents;
}

void TLinuxDeviceCalls::Close(int fd)
{
    // Not repeated on EINTR: on Linux the descriptor is gone either way.
    ::close(fd);
}
