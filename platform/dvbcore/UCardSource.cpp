// Opening checks all three devices, so a card that another program holds (frontend or DVR busy) or a card
// without a demux counts as missing; the demux handles themselves are opened per PID later.
#include "UCardSource.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/dvb/dmx.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

// The DVR holds at most its buffer: emptying it takes a bounded number of reads even if packets still arrive.
constexpr std::size_t DRAIN_READS_MAX = TCardSource::DVR_BUFFER_BYTES / TCardSource::READ_BYTES + 2;

} // namespace

TDvrReadKind DvrReadKind(std::ptrdiff_t result)
{
    if (result > 0) return TDvrReadKind::Data;
    if (result == -EAGAIN || result == -EWOULDBLOCK || result == -EINTR) return TDvrReadKind::Nothing;
    if (result == -EOVERFLOW) return TDvrReadKind::Overflow;
    return TDvrReadKind::Failed; // 0: the end of the stream; anything else: the device is gone (ENODEV) or broken
}

std::unique_ptr<TCardSource> TCardSource::Open(IDeviceCalls& calls, int adapter, int& error)
{
    const std::string folder = "/dev/dvb/adapter" + std::to_string(adapter) + "/";
    TDeviceFd frontendFd = TDeviceFd::Open(calls, folder + "frontend0", O_RDWR | O_NONBLOCK, error);
    if (!frontendFd.IsOpen()) return nullptr;
    TFrontendDevice frontend(std::move(frontendFd));
    if (!frontend.ReadDeliverySystems()) {
        error = ENODEV;
        return nullptr;
    }
    TDeviceFd demuxProbe = TDeviceFd::Open(calls, folder + "demux0", O_RDWR | O_NONBLOCK, error);
    if (!demuxProbe.IsOpen()) return nullptr;
    demuxProbe.Reset();
    TDeviceFd dvr = TDeviceFd::Open(calls, folder + "dvr0", O_RDONLY | O_NONBLOCK, error);
    if (!dvr.IsOpen()) return nullptr;
    // A driver that keeps its default buffer still works; a slow callback then loses packets sooner.
    calls.IoctlValue(dvr.Get(), DMX_SET_BUFFER_SIZE, DVR_BUFFER_BYTES);
    return std::make_unique<TCardSource>(std::move(frontend), std::move(dvr), TDemuxFilters(calls, folder + "demux0"));
}

TCardSource::TCardSource(TFrontendDevice frontend, TDeviceFd dvr, TDemuxFilters demux)
    : m_frontend(std::move(frontend)), m_dvr(std::move(dvr)), m_demux(std::move(demux)), m_buffer(READ_BYTES)
{}

void TCardSource::StopStream()
{
    m_demux.Clear();
    for (std::size_t i = 0; i < DRAIN_READS_MAX; ++i) {
        const TDvrReadKind kind = DvrReadKind(m_dvr.Calls().Read(m_dvr.Get(), m_buffer));
        if (kind != TDvrReadKind::Data && kind != TDvrReadKind::Overflow) break;
    }
}

TDvrRead TCardSource::Read(std::chrono::milliseconds timeout)
{
    const int events = m_dvr.Calls().Poll(m_dvr.Get(), POLLIN, static_cast<int>(timeout.count()));
    if (events < 0 || (events & POLLNVAL) != 0) return {TDvrReadKind::Failed, {}};
    if (events == 0) return {};
    const std::ptrdiff_t result = m_dvr.Calls().Read(m_dvr.Get(), m_buffer);
    const TDvrReadKind kind = DvrReadKind(result);
    // An error or hang-up reported by poll with nothing to read would otherwise be polled again at once, for ever.
    if (kind == TDvrReadKind::Nothing && (events & (POLLERR | POLLHUP)) != 0) return {TDvrReadKind::Failed, {}};
    if (kind != TDvrReadKind::Data) return {kind, {}};
    const std::size_t count = std::min(static_cast<std::size_t>(result), m_buffer.size());
    return {kind, std::span<const std::uint8_t>(m_buffer.data(), count)};
}
