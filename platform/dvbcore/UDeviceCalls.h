// The operating system calls the card source makes on the DVB devices, behind an interface so that every part
// above them (tuning order, filters, reading, failures) runs against stand-in devices on a machine without a card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

/// Each call reports failure as a negative errno value instead of setting errno.
class IDeviceCalls
{
public:
    virtual ~IDeviceCalls() = default;

    /// A file descriptor, or -errno.
    virtual int Open(const std::string& path, int flags) = 0;
    /// An ioctl whose argument is a pointer to the request's structure; 0 or more, or -errno.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    /// An ioctl whose argument is a plain value (voltage, tone, burst, buffer size); 0 or more, or -errno.
    virtual int IoctlValue(int fd, unsigned long request, unsigned long value) = 0;
    /// Bytes read (at most the buffer's size), 0 at the end, or -errno.
    virtual std::ptrdiff_t Read(int fd, std::span<std::uint8_t> buffer) = 0;
    /// The returned events of `fd` (0 when the time ran out), or -errno.
    virtual int Poll(int fd, short events, int timeoutMs) = 0;
    virtual void Close(int fd) = 0;
};

/// An open device, closed through its calls when it goes.
class TDeviceFd
{
public:
    TDeviceFd() = default;
    TDeviceFd(IDeviceCalls& calls, int fd) : m_calls(&calls), m_fd(fd) {}
    ~TDeviceFd() { Reset(); }
    TDeviceFd(TDeviceFd&& other) noexcept
        : m_calls(std::exchange(other.m_calls, nullptr)), m_fd(std::exchange(other.m_fd, -1))
    {}
    TDeviceFd& operator=(TDeviceFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_calls = std::exchange(other.m_calls, nullptr);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    TDeviceFd(const TDeviceFd&) = delete;
    TDeviceFd& operator=(const TDeviceFd&) = delete;

    /// Opens `path`; an empty handle (IsOpen() false) when the call fails, with the error in `error`.
    static TDeviceFd Open(IDeviceCalls& calls, const std::string& path, int flags, int& error)
    {
        const int fd = calls.Open(path, flags);
        error = fd < 0 ? -fd : 0;
        return fd < 0 ? TDeviceFd() : TDeviceFd(calls, fd);
    }

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    IDeviceCalls& Calls() const { return *m_calls; }
    void Reset()
    {
        if (m_fd >= 0) m_calls->Close(m_fd);
        m_fd = -1;
    }

private:
    IDeviceCalls* m_calls = nullptr;
    int m_fd = -1;
};
