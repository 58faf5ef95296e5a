// Kernel frontend requests (linux/dvb/frontend.h). Values the driver returns are bounded before use: a
// delivery-system list by its array, statistics by their count.
#include "UFrontendDevice.h"

#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <vector>

namespace {

// Turns frontend requests into ioctls on the descriptor the object holds, and reports a failed
// ioctl as false, as not locked or as a missing reading. ReadDeliverySystems may need a second
// ioctl when the first is refused, and it is what sets the flag behind HasDvbS2, so it has to run
// before that answer means anything. Nothing here waits for the card: Tune only hands over the
// parameters, and the lock is seen later through IsLocked or ReadSignal.
constexpr std::size_t DISEQC_MESSAGE_MAX = 6;

dtv_property Property(std::uint32_t command, std::uint32_t value = 0)
{
    dtv_property property{};
    property.cmd = command;
    property.u.data = value;
    return property;
}

} // namespace

bool TFrontendDevice::ReadDeliverySystems()
{
    dtv_property property = Property(DTV_ENUM_DELSYS);
    dtv_properties properties{1, &property};
    bool dvbS = false;
    if (m_fd.Calls().Ioctl(m_fd.Get(), FE_GET_PROPERTY, &properties) == 0) {
        const std::size_t count = std::min<std::size_t>(property.u.buffer.len, sizeof property.u.buffer.data);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t system = property.u.buffer.data[i];
            dvbS |= system == SYS_DVBS;
            // Only DVB-S decides the result; S2 is kept aside in the member, so a list naming
            // SYS_DVBS2 alone sets the flag yet returns false.
            m_dvbS2 |= system == SYS_DVBS2;
        }
        return dvbS;
    }
    // Drivers from before the delivery-system list say it through the frontend type and capabilities.
    dvb_frontend_info info{};
    // FE_QPSK is the old interface's type for satellite frontends, so cable and terrestrial cards
    // stop here; second-generation modulation stands for DVB-S2.
    if (m_fd.Calls().Ioctl(m_fd.Get(), FE_GET_INFO, &info) != 0 || info.type != FE_QPSK) return false;
    m_dvbS2 = (info.caps & FE_CAN_2G_MODULATION) != 0;
    return true;
}

bool TFrontendDevice::SetTone(bool on)
{
    return m_fd.Calls().IoctlValue(m_fd.Get(), FE_SET_TONE, on ? SEC_TONE_ON : SEC_TONE_OFF) == 0;
}

bool TFrontendDevice::SetVoltage(bool volts18)
{
    return m_fd.Calls().IoctlValue(m_fd.Get(), FE_SET_VOLTAGE, volts18 ? SEC_VOLTAGE_18 : SEC_VOLTAGE_13) == 0;
}

bool TFrontendDevice::SendBurst(TSwitchKind burst)
{
    return m_fd.Calls().IoctlValue(m_fd.Get(), FE_DISEQC_SEND_BURST,
                                   burst == TSwitchKind::BurstB ? SEC_MINI_B : SEC_MINI_A) == 0;
}

bool TFrontendDevice::SendCommand(std::span<const std::uint8_t> command)
{
    // A command of 7 bytes is refused before the copy, which would otherwise run past the message
    // array; a 4-byte one goes out with msg_len 4.
    if (command.empty() || command.size() > DISEQC_MESSAGE_MAX) return false;
    dvb_diseqc_master_cmd message{};
    std::copy(command.begin(), command.end(), message.msg);
    message.msg_len = static_cast<std::uint8_t>(command.size());
    return m_fd.Calls().Ioctl(m_fd.Get(), FE_DISEQC_SEND_MASTER_CMD, &message) == 0;
}

bool TFrontendDevice::Tune(TDeliverySystem system, const TCardTuning& tuning)
{
    const bool s2 = system == TDeliverySystem::DvbS2;
    std::vector<dtv_property> list = {
        Property(DTV_CLEAR),
        Property(DTV_DELIVERY_SYSTEM, s2 ? SYS_DVBS2 : SYS_DVBS),
        Property(DTV_FREQUENCY, tuning.IntermediateKHz),
        Property(DTV_SYMBOL_RATE, tuning.SymbolRate),
        Property(DTV_INNER_FEC, FEC_AUTO),
        Property(DTV_INVERSION, INVERSION_AUTO),
        Property(DTV_MODULATION, s2 ? PSK_8 : QPSK),
    };
    if (s2) {
        list.push_back(Property(DTV_PILOT, PILOT_AUTO));
        list.push_back(Property(DTV_ROLLOFF, ROLLOFF_AUTO));
    }
    // DTV_TUNE comes last because it makes the driver apply the values set before it.
    list.push_back(Property(DTV_TUNE));
    // Built only after the last push_back, since growing the vector may move the entries this
    // structure points to.
    dtv_properties properties{static_cast<std::uint32_t>(list.size()), list.data()};
    return m_fd.Calls().Ioctl(m_fd.Get(), FE_SET_PROPERTY, &properties) == 0;
}

bool TFrontendDevice::IsLocked()
{
    fe_status status{};
    return m_fd.Calls().Ioctl(m_fd.Get(), FE_READ_STATUS, &status) == 0 && (status & FE_HAS_LOCK) != 0;
}

TSignalReadings TFrontendDevice::ReadSignal()
{
    TSignalReadings readings;
    dtv_property property = Property(DTV_STAT_SIGNAL_STRENGTH);
    dtv_properties properties{1, &property};
    if (m_fd.Calls().Ioctl(m_fd.Get(), FE_GET_PROPERTY, &properties) == 0 && property.u.st.len > 0) {
        const dtv_stats stat = property.u.st.stat[0];
        // The scale tells which union member holds the value; with any other scale both readings
        // stay empty and SignalLevel falls back on the rest.
        if (stat.scale == FE_SCALE_RELATIVE)
            readings.Relative = static_cast<std::uint16_t>(std::min<std::uint64_t>(stat.uvalue, 65535));
        if (stat.scale == FE_SCALE_DECIBEL) readings.MilliDbm = stat.svalue;
    }
    std::uint16_t strength = 0;
    if (m_fd.Calls().Ioctl(m_fd.Get(), FE_READ_SIGNAL_STRENGTH, &strength) == 0) readings.Strength = strength;
    readings.Locked = IsLocked();
    return readings;
}
