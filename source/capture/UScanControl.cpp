// The scan's road: open and tune the card, install the capture filters of the provider's format, poll the
// decoders' progress, move a Digital+ scan from PID to PID, and at the end finalise and save the guide.
#include "UScanControl.h"

#include "UGuideFinalisation.h"
#include "USettingsNames.h"
#include "UXmlGuideWriter.h"

#include <algorithm>

namespace {

constexpr int SETTLE_MS = 1000;      // after opening the card or removing an abandoned scan's filters
constexpr int FILTER_DRAIN_MS = 100; // a callback in progress may still finish after DVBDelFilter

using TCaptureTarget = TScanControl::TCaptureTarget;

// What each filter's PID carries that a scan may still lack. MediaHighway: the titles on PID 210; the summaries,
// the channel table and the theme table on PID 211. Digital+: one PID per phase.
bool MhwTitlesWanted(const TEpgStore& store)
{
    return store.EventsWanted.load();
}

bool MhwSummaryPidWanted(const TEpgStore& store)
{
    return store.SummariesWanted.load() || store.ChannelsWanted.load() || store.ThemesWanted.load();
}

bool DplusChannelsWanted(const TEpgStore& store)
{
    return store.ChannelsWanted.load() || store.ThemesWanted.load();
}

bool DplusEventsWanted(const TEpgStore& store)
{
    return store.EventsWanted.load();
}

bool DplusSummariesWanted(const TEpgStore& store)
{
    return store.SummariesWanted.load();
}

void FeedTitles(TCaptureTarget& target, const std::uint8_t* data, std::int32_t length)
{
    target.Mhw->OnTitleData(data, length);
}

void FeedSummaries(TCaptureTarget& target, const std::uint8_t* data, std::int32_t length)
{
    target.Mhw->OnSummaryData(data, length);
}

void FeedDigitalPlus(TCaptureTarget& target, const std::uint8_t* data, std::int32_t length)
{
    target.Dplus->OnData(data, length);
}

// The capture library calls these from its thread; the argument is the target handed to DVBAddFilter. The
// contract carries it as an integer, so the cast back to the target is the contract's, not a choice. A PID whose
// tables are all in is not decoded again: its filter goes, so the source stops delivering it.
template <bool (*WANTED)(const TEpgStore&), void (*FEED)(TCaptureTarget&, const std::uint8_t*, std::int32_t)>
void DVBCALL CaptureCallback(const std::uint8_t* data, std::int32_t length, std::intptr_t argument)
{
    auto& target = *reinterpret_cast<TCaptureTarget*>(argument); // NOLINT(performance-no-int-to-ptr)
    if (WANTED(*target.Store)) {
        FEED(target, data, length);
        if (WANTED(*target.Store)) return;
    }
    target.Release();
}

constexpr TDVBCallback MHW_TITLE_CALLBACK = &CaptureCallback<MhwTitlesWanted, FeedTitles>;
constexpr TDVBCallback MHW_SUMMARY_CALLBACK = &CaptureCallback<MhwSummaryPidWanted, FeedSummaries>;

TDVBCallback DigitalPlusCallback(TScanPhase phase)
{
    switch (phase) {
    case TScanPhase::DigitalPlusEvents:
        return &CaptureCallback<DplusEventsWanted, FeedDigitalPlus>;
    case TScanPhase::DigitalPlusSummaries:
        return &CaptureCallback<DplusSummariesWanted, FeedDigitalPlus>;
    default:
        return &CaptureCallback<DplusChannelsWanted, FeedDigitalPlus>;
    }
}

/// What the user is told when the source can deliver nothing more; empty while it still may.
std::string SourceFailure(std::int32_t state, std::int32_t megahertz, const TScanProgress& progress)
{
    switch (state) {
    case DVB_SOURCE_NONE:
        return "no recording for " + std::to_string(megahertz) + " MHz and no card";
    case DVB_SOURCE_UNTUNABLE:
        return "no recording for " + std::to_string(megahertz) + " MHz, and the card cannot tune to it";
    case DVB_SOURCE_EMPTY:
        return "the recording is empty";
    case DVB_SOURCE_ENDED:
        return "the recording ended before every table arrived (" + ScanCounts(progress) + ")";
    default:
        return {};
    }
}

} // namespace

std::string ScanCounts(const TScanProgress& progress)
{
    return "channels " + std::to_string(progress.Channels) + ", events " + std::to_string(progress.Events) +
           ", descriptions " + std::to_string(progress.Descriptions);
}

std::string RefusedNotice(std::size_t programs, std::size_t summaries)
{
    // The count and "dropped" come first: the status bar panel shows little more than that.
    const auto counted = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    const std::string limit = std::to_string(TEpgStore::MAX_RECORDS);
    if (programs != 0 && summaries != 0)
        return counted(programs, "programme", "programmes") + " and " + counted(summaries, "summary", "summaries") +
               " dropped: the guide holds at most " + limit + " of each";
    if (programs != 0)
        return counted(programs, "programme", "programmes") + " dropped: the guide holds at most " + limit +
               " programmes";
    if (summaries != 0)
        return counted(summaries, "summary", "summaries") + " dropped: the guide holds at most " + limit + " summaries";
    return {};
}

const char* PhaseName(TScanPhase phase)
{
    switch (phase) {
    case TScanPhase::Idle:
        return "idle";
    case TScanPhase::MediaHighway:
        return "PIDs 210/211";
    case TScanPhase::DigitalPlusChannels:
        return "PID 561";
    case TScanPhase::DigitalPlusEvents:
        return "PID 564";
    case TScanPhase::DigitalPlusSummaries:
        return "PID 566";
    }
    return "";
}

TScanControl::TScanControl(const TDVBCoreTable& capture, TEpgStore& store, TSettingsFile& settings, TFolders folders,
                           IClock& clock)
    : m_capture(capture), m_store(store), m_settings(settings), m_folders(std::move(folders)), m_clock(clock),
      m_mhw(store), m_dplus(store)
{
    for (TCaptureTarget* target : {&m_primaryTarget, &m_secondaryTarget}) {
        target->Mhw = &m_mhw;
        target->Dplus = &m_dplus;
        target->Store = &m_store;
        target->DelFilter = m_capture.DVBDelFilter;
    }
    m_store.AddResetHook([this](TResetStep step) {
        if (step == TResetStep::SectionAssemblers) m_mhw.ResetAssemblers();
        if (step == TResetStep::ScanControl) {
            m_primaryFilter = 0;
            m_secondaryFilter = 0;
            m_primaryTarget.Handle = 0;
            m_secondaryTarget.Handle = 0;
            m_pid564SwitchPending = true;
            m_pid566SwitchPending = true;
        }
    });
}

TScanControl::~TScanControl()
{
    Shutdown();
}

void TScanControl::TCaptureTarget::Release() noexcept
{
    if (const std::uint32_t handle = Handle.exchange(0); handle != 0 && DelFilter) DelFilter(handle);
}

// Not const: it changes the capture library's state through the table's function pointer.
// NOLINTNEXTLINE(readability-make-member-function-const)
std::uint32_t TScanControl::AddFilter(std::int32_t pid, TDVBCallback callback, TCaptureTarget& target)
{
    if (!m_capture.DVBAddFilter) return 0;
    const std::uint32_t handle =
        m_capture.DVBAddFilter(pid, callback, reinterpret_cast<std::intptr_t>(&target), 0, 0, 0);
    // A callback that runs before this store finds no handle and leaves the filter to its next call.
    target.Handle = handle;
    return handle;
}

// NOLINTNEXTLINE(readability-make-member-function-const)
void TScanControl::DelFilter(std::uint32_t handle, TCaptureTarget& target)
{
    target.Handle = 0;
    // Called even when the callback has removed the filter: the library then still waits for that call to end.
    if (m_capture.DVBDelFilter) m_capture.DVBDelFilter(handle);
}

void TScanControl::RemoveFilters()
{
    DelFilter(m_primaryFilter, m_primaryTarget);
    if (m_phase == TScanPhase::MediaHighway || m_secondaryFilter != 0) DelFilter(m_secondaryFilter, m_secondaryTarget);
}

TBeginResult TScanControl::BeginScan(int section, int hourBias)
{
    // Abandon a running scan (the card stays open), or open the card.
    const bool restart = m_cardOpen;
    if (restart) {
        DelFilter(m_primaryFilter, m_primaryTarget);
        DelFilter(m_secondaryFilter, m_secondaryTarget);
    } else {
        const auto cardType = static_cast<TDVBCardType>(m_settings.ReadInteger(SECTION_MAIN, "cardtype", 0));
        if (!m_capture.DVBInit || m_capture.DVBInit(&cardType) != 0) return TBeginResult::CardFailed;
        m_cardOpen = true;
    }
    m_phase = TScanPhase::Idle;
    // Let the card settle; no callback of the abandoned scan can run after this wait.
    m_clock.SleepMs(SETTLE_MS);
    ReleaseSectionFilter();
    // The store starts afresh for the new scan.
    m_store.Reset(m_clock.Now());
    // The scan section and the tuning.
    const std::string name = ScanSection(section);
    m_store.ProviderName = m_settings.ReadString(name, "Name", UNNAMED_SCAN_PROVIDER);
    TScanTuning tuning;
    tuning.Freq = m_settings.ReadInteger(name, "Freq", tuning.Freq);
    tuning.SR = m_settings.ReadInteger(name, "SR", tuning.SR);
    tuning.Pol = m_settings.ReadBool(name, "Pol", tuning.Pol);
    tuning.Diseqc = m_settings.ReadInteger(name, "Diseqc", tuning.Diseqc);
    m_tuning = MakeTuningBlock(tuning, m_tuning.DiseqcCode);
    m_tunedMegahertz = tuning.Freq;
    if (m_capture.DVBParams) m_capture.DVBParams(m_tuning.Block.data(), DVBPARAMS_MODE);
    // The capture thread must keep up with the stream.
    m_priority.Raise();
    // Only the exact name selects the Digital+ format.
    m_store.DigitalPlusMode = m_store.ProviderName == DIGITAL_PLUS;
    m_hourBias = hourBias;
    m_dplus.SetHourBias(hourBias);
    // The capture filters of the format: PID 561 through the section filter, or PIDs 210 and 211.
    if (m_store.DigitalPlusMode) {
        SetUpSectionFilter(TDplusDecoder::CHANNEL_TABLE_IDS);
        m_primaryFilter = AddFilter(TDplusDecoder::PID_CHANNELS, DigitalPlusCallback(TScanPhase::DigitalPlusChannels),
                                    m_primaryTarget);
        m_phase = TScanPhase::DigitalPlusChannels;
    } else {
        m_primaryFilter = AddFilter(TMHWDecoder::PID_TITLES, MHW_TITLE_CALLBACK, m_primaryTarget);
        m_secondaryFilter = AddFilter(TMHWDecoder::PID_SUMMARIES, MHW_SUMMARY_CALLBACK, m_secondaryTarget);
        m_phase = TScanPhase::MediaHighway;
    }
    // The host starts its poll timer.
    m_cardOpen = true;
    return restart ? TBeginResult::Restarted : TBeginResult::Started;
}

void TScanControl::SetUpSectionFilter(std::span<const std::uint8_t> tableIds)
{
    // Section mode, largest section 4095 bytes, CRC check off: the decoder checks the summaries' CRC itself.
    m_dplus.SetUpSectionFilter(tableIds);
}

void TScanControl::ReleaseSectionFilter()
{
    m_dplus.ReleaseSectionFilter();
}

void TScanControl::SwitchDigitalPlusPid(std::int32_t pid, std::span<const std::uint8_t> tableIds, TScanPhase phase)
{
    DelFilter(m_primaryFilter, m_primaryTarget);
    // The filter is released only once its callback can no longer run.
    m_clock.SleepMs(FILTER_DRAIN_MS);
    ReleaseSectionFilter();
    SetUpSectionFilter(tableIds);
    m_primaryFilter = AddFilter(pid, DigitalPlusCallback(phase), m_primaryTarget);
    m_phase = phase;
}

TScanProgress TScanControl::Poll()
{
    TScanProgress progress;
    // Asked before the counts and flags are read: a source that says it has ended has returned from its last
    // callback, so what is read below is all the scan will get.
    const std::int32_t source =
        m_cardOpen && m_capture.DVBGetSourceState ? m_capture.DVBGetSourceState(0) : DVB_SOURCE_DELIVERING;
    m_tunerInfo.fill(0);
    if (m_capture.DVBGetTunerInfo) m_capture.DVBGetTunerInfo(m_tunerInfo.data());
    const int level = m_tunerInfo[TUNER_INFO_LEVEL_OFFSET] | (m_tunerInfo[TUNER_INFO_LEVEL_OFFSET + 1] << 8);
    progress.Level = std::min(level, 100);
    progress.Channels = m_store.ChannelCount.load();
    progress.Events = m_store.ProgramCount.load();
    progress.Descriptions = m_store.SummaryCount.load();
    // A Digital+ scan moves on from PID to PID as its tables complete.
    if (m_cardOpen && m_store.DigitalPlusMode) {
        if (!m_store.ChannelsWanted.load() && !m_store.ThemesWanted.load() && m_pid564SwitchPending) {
            m_pid564SwitchPending = false;
            SwitchDigitalPlusPid(TDplusDecoder::PID_EVENTS, TDplusDecoder::EVENT_TABLE_IDS,
                                 TScanPhase::DigitalPlusEvents);
        }
        if (!m_store.EventsWanted.load() && !m_pid564SwitchPending && m_pid566SwitchPending) {
            m_pid566SwitchPending = false;
            SwitchDigitalPlusPid(TDplusDecoder::PID_SUMMARIES, TDplusDecoder::SUMMARY_TABLE_IDS,
                                 TScanPhase::DigitalPlusSummaries);
        }
    }
    // Complete when no table is wanted any more; a source that can deliver nothing more ends the scan now.
    progress.Complete = m_cardOpen && !m_store.ChannelsWanted.load() && !m_store.ThemesWanted.load() &&
                        !m_store.EventsWanted.load() && !m_store.SummariesWanted.load();
    progress.Phase = m_phase;
    if (!progress.Complete && m_cardOpen) {
        progress.Failure = SourceFailure(source, m_tunedMegahertz, progress);
        if (!progress.Failure.empty()) {
            Shutdown();
            progress.Phase = m_phase;
        }
    }
    return progress;
}

TScanEnd TScanControl::EndScan()
{
    TScanEnd end;
    // After DVBClose no callback can reach the decoders or the section filter any more.
    RemoveFilters();
    CloseCard();
    // What the store could not hold is counted now: the reload of the saved guide resets the store.
    end.RefusedPrograms = m_store.Refused.Programs();
    end.RefusedSummaries = m_store.Refused.Summaries();
    // Clean, order and match the guide before it is written; the file holds the times without the bias, so
    // the one the decoder added is the one taken off.
    FinaliseGuide(m_store, m_hourBias);
    // Written only when the store holds a channel; a failed write keeps the previous file.
    const TScanSaveResult saved = SaveScanGuide(m_store, m_folders, m_hourBias);
    end.Written = saved.Written;
    end.Save = saved.File;
    end.LeftOut = saved.LeftOut;
    // The XMLTV file follows the guide file: written after it and only when it was, so the two agree.
    if (saved.Written) {
        const TScanXmltvResult xmltv = SaveScanXmltv(m_store, m_folders, m_settings, m_hourBias);
        end.XmltvWritten = xmltv.Written;
        end.XmltvPath = xmltv.Path;
        end.Xmltv = xmltv.File;
        end.XmltvCounts = xmltv.Counts;
    }
    // "Provider" names the guide file even when nothing was written, so an older file of that name loads.
    end.GuidePath = m_folders.DataFile(m_store.ProviderName + ".xml");
    try {
        m_settings.WriteString(SECTION_MAIN, "Provider", end.GuidePath);
    } catch (const TSettingsWriteError& error) {
        end.Settings = TFileResult::Failure(error.what());
    }
    return end;
}

void TScanControl::CloseCard()
{
    if (m_capture.DVBClose) m_capture.DVBClose(-1);
    ReleaseSectionFilter();
    m_priority.Restore();
    m_primaryFilter = 0;
    m_secondaryFilter = 0;
    m_primaryTarget.Handle = 0;
    m_secondaryTarget.Handle = 0;
    m_phase = TScanPhase::Idle;
}

void TScanControl::Shutdown()
{
    if (!m_cardOpen) return;
    CloseCard();
    m_cardOpen = false;
}

std::array<std::string, 3> TScanControl::StatusTexts(const TScanProgress& progress)
{
    return {"  Channels : " + std::to_string(progress.Channels), "  Events : " + std::to_string(progress.Events),
            "  Descriptions : " + std::to_string(progress.Descriptions)};
}
