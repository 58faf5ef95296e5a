// Scan control: one scan from opening the card to the saved guide. The host (the window or the headless tool)
// calls BeginScan, then Poll every 500 ms, and EndScan once Poll reports every table in. No Qt here.
//
// Threads: the capture callbacks write the store from the library's thread between DVBAddFilter and
// DVBDelFilter. The host's thread reads only the counts and the wanted flags (atomics) until EndScan has
// removed every filter and closed the card; the store is reset only when no filter is installed.
#pragma once

#include "DVBCore.h"
#include "UClock.h"
#include "UEpgStore.h"
#include "UFileResult.h"
#include "UFolders.h"
#include "UGetDplusEPG.h"
#include "UGetMHWEPG.h"
#include "UProcessPriority.h"
#include "USettingsFile.h"
#include "UTuningBlock.h"
#include "UXmltvWriter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TScanPhase {
    Idle,
    MediaHighway,         ///< PIDs 210 and 211 at once
    DigitalPlusChannels,  ///< PID 561: channels and themes
    DigitalPlusEvents,    ///< PID 564: events
    DigitalPlusSummaries, ///< PID 566: summaries
};

const char* PhaseName(TScanPhase phase);

enum class TBeginResult {
    Started,    ///< the card was opened and tuned
    Restarted,  ///< a running scan was abandoned and the card tuned anew
    CardFailed, ///< DVBInit refused: nothing else was done
};

struct TScanProgress
{
    std::uint16_t Channels = 0;
    std::uint16_t Events = 0;
    std::uint16_t Descriptions = 0;
    int Level = 0;         ///< signal level 0 to 100
    bool Complete = false; ///< every wanted table is in: time for EndScan
    TScanPhase Phase = TScanPhase::Idle;
    /// Not empty when the capture library says no more will come before every table is in: what happened, for
    /// the user. The scan has then been ended (the card closed, nothing written); the host stops polling.
    std::string Failure;
};

/// The counts as the failure messages give them: "channels n, events n, descriptions n".
std::string ScanCounts(const TScanProgress& progress);

struct TScanEnd
{
    bool Written = false;    ///< a guide file was written (the store held at least one channel)
    std::string GuidePath;   ///< the provider's guide file, also stored as "Provider"
    TFileResult Save;        ///< the guide file write; a failure names the file, the old file is kept
    std::size_t LeftOut = 0; ///< programmes left out of the written file (see LeftOutNotice)
    TFileResult Settings;    ///< the "Provider" write
    /// The XMLTV file beside the guide file (ProviderName.xmltv), written only when the guide file was; a failure
    /// names the file, the old file is kept.
    bool XmltvWritten = false;
    std::string XmltvPath;
    TFileResult Xmltv;
    TXmltvCounts XmltvCounts;
    /// Programmes and summaries the scan found but the store had no room for (at most TEpgStore::MAX_RECORDS
    /// of each); the guide written holds the rest (see RefusedNotice).
    std::size_t RefusedPrograms = 0;
    std::size_t RefusedSummaries = 0;
};

/// One sentence saying how many programmes and summaries were dropped because the guide was full, with the limit:
/// "465 programmes dropped: the guide holds at most 65535 programmes". Empty when nothing was dropped.
std::string RefusedNotice(std::size_t programs, std::size_t summaries);

class TScanControl
{
public:
    static constexpr const char* CARD_FAILED_MESSAGE = "Unable to start dvb card";
    static constexpr const char* DIGITAL_PLUS = "Digital+";

    TScanControl(const TDVBCoreTable& capture, TEpgStore& store, TSettingsFile& settings, TFolders folders,
                 IClock& clock);
    /// Closes the card when a scan is still running, so no callback outlives the decoders.
    ~TScanControl();
    TScanControl(const TScanControl&) = delete;
    TScanControl& operator=(const TScanControl&) = delete;

    /// Starts (or restarts) a scan of the scan section "prov" + section. The host saves the provider section
    /// before a scan that is not a restart, and starts its 500 ms timer on success.
    /// hourBias: whole hours added to the start times; the Digital+ decoder adds it to event starts as they
    /// come, MediaHighway's finalisation at EndScan. The scan keeps it to its end, whatever the host's bias does.
    TBeginResult BeginScan(int section, int hourBias = 0);
    /// The 500 ms poll: level and counts, the Digital+ PID switches, and whether every table is in. A source
    /// that can deliver nothing more (no recording and no card, an empty recording, a recording played to its
    /// end) ends the scan at once with Failure set: "no recording for F MHz and no card", "the recording is
    /// empty", "the recording ended before every table arrived (channels n, events n, descriptions n)".
    TScanProgress Poll();
    /// Removes the filters, closes the card, finalises and saves the guide with the hour bias the scan was begun
    /// with, writes the XMLTV file beside it, and records the guide as "Provider". The host then reloads the saved
    /// guide and calls FinishScan.
    TScanEnd EndScan();
    void FinishScan() { m_cardOpen = false; }
    /// Shut-down during a scan: the card is closed with all its filters; nothing of the partial guide is kept.
    void Shutdown();

    bool CardOpen() const { return m_cardOpen; }
    /// Capture filters are installed: the callbacks may be writing the store, so nothing else may touch it.
    bool CaptureRunning() const { return m_cardOpen && m_phase != TScanPhase::Idle; }
    TScanPhase Phase() const { return m_phase; }
    std::uint32_t PrimaryFilterHandle() const { return m_primaryFilter; }
    std::uint32_t SecondaryFilterHandle() const { return m_secondaryFilter; }
    /// The Digital+ section filter of the current PID phase; nullptr when there is none.
    const TTS184ToBitFilter* SectionFilter() const { return m_dplus.SectionFilter(); }

    /// The three status-bar texts: "  Channels : n", "  Events : n", "  Descriptions : n".
    static std::array<std::string, 3> StatusTexts(const TScanProgress& progress);

    /// What a capture callback is handed through DVBAddFilter: the decoders, the store whose wanted flags say
    /// whether the filter's PID still carries a table the scan lacks, and the filter's handle. Once none is
    /// wanted the callback removes its own filter, so the replay or the card stops delivering the PID and nothing
    /// is decoded again for nothing until the host's next poll ends the scan or moves it to the next PID.
    struct TCaptureTarget
    {
        TMHWDecoder* Mhw = nullptr;
        TDplusDecoder* Dplus = nullptr;
        const TEpgStore* Store = nullptr;
        TDVBDelFilter DelFilter = nullptr;
        /// The installed filter, 0 when there is none or it has been removed: written by the host after
        /// DVBAddFilter, taken by whichever side removes the filter first.
        std::atomic<std::uint32_t> Handle{0};

        /// Removes the filter from inside its callback, once; the host's DVBDelFilter later finds it gone.
        void Release() noexcept;
    };

private:
    void SetUpSectionFilter(std::span<const std::uint8_t> tableIds);
    void ReleaseSectionFilter();
    void SwitchDigitalPlusPid(std::int32_t pid, std::span<const std::uint8_t> tableIds, TScanPhase phase);
    /// Installs the filter and hands it its handle; 0 when refused.
    std::uint32_t AddFilter(std::int32_t pid, TDVBCallback callback, TCaptureTarget& target);
    /// DVBDelFilter on the host's side: returns once no callback of the filter runs, also when the callback
    /// removed the filter itself.
    void DelFilter(std::uint32_t handle, TCaptureTarget& target);
    void RemoveFilters();
    /// DVBClose with everything that goes with it; the card counts as open until FinishScan or Shutdown.
    void CloseCard();

    TDVBCoreTable m_capture;
    TEpgStore& m_store;
    TSettingsFile& m_settings;
    TFolders m_folders;
    IClock& m_clock;
    TMHWDecoder m_mhw;
    TDplusDecoder m_dplus;
    TPriorityBoost m_priority;

    bool m_cardOpen = false;
    TScanPhase m_phase = TScanPhase::Idle;
    std::uint32_t m_primaryFilter = 0;
    std::uint32_t m_secondaryFilter = 0;
    TCaptureTarget m_primaryTarget;
    TCaptureTarget m_secondaryTarget;
    bool m_pid564SwitchPending = true;
    bool m_pid566SwitchPending = true;
    TTuning m_tuning;
    std::int32_t m_tunedMegahertz = 0; ///< "Freq" of the scan being run
    int m_hourBias = 0;                ///< the bias of the scan being run, from BeginScan to EndScan
    TTunerInfo m_tunerInfo{};
};
