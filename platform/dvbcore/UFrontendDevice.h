// The card's frontend (/dev/dvb/adapterN/frontend0): which delivery systems it has, the LNB supply and switch
// commands, tuning, lock and signal. One call per kernel request; the order and the waits are the tuner's.
#pragma once

#include "UCardTuning.h"
#include "UDeviceCalls.h"
#include "USignalLevel.h"

#include <cstdint>
#include <span>

enum class TDeliverySystem { DvbS, DvbS2 };

class TFrontendDevice
{
public:
    explicit TFrontendDevice(TDeviceFd fd) : m_fd(std::move(fd)) {}

    /// Asks the frontend for its delivery systems; false when it cannot receive DVB-S (not a satellite card).
    bool ReadDeliverySystems();
    bool HasDvbS2() const { return m_dvbS2; }

    // Each is true when the driver took the request.
    bool SetTone(bool on);
    bool SetVoltage(bool volts18);
    bool SendBurst(TSwitchKind burst);
    bool SendCommand(std::span<const std::uint8_t> command);
    bool Tune(TDeliverySystem system, const TCardTuning& tuning);

    bool IsLocked();
    TSignalReadings ReadSignal();

private:
    TDeviceFd m_fd;
    bool m_dvbS2 = false;
};
