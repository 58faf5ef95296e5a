// The reader thread. It holds the lock except while it reads (the recording or the card), tunes the card, and
// while a callback runs; it marks the filter whose callback runs, so DVBDelFilter can wait for exactly that call.
// The card is the reader's alone from DVBInit to the end of the thread: only this thread touches its devices.
#include "UDVBCoreInstance.h"

#include "UCardTuner.h"
#include "UDVBCoreReader.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

/// The longest the reader waits for the card before it looks at the filters and the tuning again.
constexpr std::chrono::milliseconds DVR_WAIT{50};
/// How often the card's signal level is read for DVBGetTunerInfo.
constexpr std::chrono::milliseconds LEVEL_INTERVAL{250};

} // namespace

void TDVBCoreInstance::Run(std::unique_ptr<TCardSource> card)
{
    // Ends with the thread: the recording is finished and the card's devices are closed before DVBClose returns.
    TReaderState reader;
    reader.Card.Card = std::move(card);

    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_tuneGeneration != reader.Tune) {
            StartTuning(lock, reader);
            continue;
        }
        switch (reader.Feed) {
        case TFeed::Replay:
            ReplayStep(lock, reader);
            break;
        case TFeed::Card:
            CardStep(lock, reader);
            break;
        case TFeed::None:
            m_wake.wait(lock, [&] { return Interrupted(reader.Tune); });
            break;
        }
    }
    lock.unlock();
}

void TDVBCoreInstance::StartTuning(std::unique_lock<std::mutex>& lock, TReaderState& reader)
{
    const std::uint64_t tune = reader.Tune = m_tuneGeneration;
    const auto found = m_settings.Recordings.find(m_tunedMegahertz);
    const std::optional<std::filesystem::path> recording =
        found == m_settings.Recordings.end() ? std::nullopt : std::optional(found->second);
    const std::optional<TCardTuning> cardTuning = m_cardTuning;
    const bool loop = m_settings.Loop;
    const std::int64_t rate = m_settings.Rate;
    const std::filesystem::path record = m_cardSettings.Record;
    lock.unlock();

    reader.Replay.Source.Close();
    TCardFeed& card = reader.Card;
    card.Recorder.Finish();
    card.Splitter.Reset();
    // What the card delivered for the last tuning must not reach the filters of this one.
    if (card.Card) card.Card->StopStream();

    TFeed feed = TFeed::None;
    std::optional<std::uint16_t> level;
    bool unreadable = false;
    if (recording) {
        // A recording that no longer opens (removed since DVBInit) has nothing to play: it counts as ended.
        unreadable = !reader.Replay.Source.Open(*recording, loop);
        feed = TFeed::Replay;
    } else if (card.Card && cardTuning) {
        const TPause pause = [this, tune](std::chrono::milliseconds duration) { return Pause(tune, duration); };
        if (TuneCard(card.Card->Frontend(), *cardTuning, pause) != TTuneResult::Interrupted) {
            feed = TFeed::Card;
            card.Recorder.Start(record);
            level = SignalLevel(card.Card->Frontend().ReadSignal());
            card.NextLevel = TClock::now() + LEVEL_INTERVAL;
        }
    }

    lock.lock();
    reader.Feed = feed;
    if (feed == TFeed::Replay) {
        reader.Replay.Pacer.Start(rate);
        reader.Replay.DeliveredInPass = false;
        reader.Replay.FoundInPass = false;
        if (unreadable && !Interrupted(tune)) m_replayState = DVB_SOURCE_ENDED;
        reader.Replay.PassFilters = m_filters.Generation();
        reader.Replay.IdleAtFilters.reset();
    }
    if (level && !Interrupted(tune)) m_cardLevel = *level;
}

void TDVBCoreInstance::ReplayStep(std::unique_lock<std::mutex>& lock, TReaderState& reader)
{
    TReplayFeed& replay = reader.Replay;
    const std::uint64_t tune = reader.Tune;
    const auto interrupted = [&] { return Interrupted(tune); };
    const auto ready = [&] {
        return interrupted() ||
               (!m_filters.Empty() && replay.Source.CanRead() && replay.IdleAtFilters != m_filters.Generation());
    };
    if (!ready()) {
        m_wake.wait(lock, ready);
        replay.Pacer.Restart();
    }
    if (interrupted()) return;

    lock.unlock();
    replay.Source.Read(replay.Block);
    lock.lock();
    if (const auto due = replay.Pacer.Due(replay.Block.Bytes); due && m_wake.wait_until(lock, *due, interrupted)) {
        return;
    }

    replay.DeliveredInPass |= DeliverPackets(lock, reader, replay.Block.Packets);
    replay.FoundInPass |= !replay.Block.Packets.empty();
    if (replay.Block.PassEnded && !interrupted()) {
        // Told only now, after the pass's last callback has returned: a scan that sees it has every table
        // the recording held.
        if (!replay.FoundInPass) {
            m_replayState = DVB_SOURCE_EMPTY;
        } else if (!replay.Source.CanRead()) {
            m_replayState = DVB_SOURCE_ENDED;
        }
    }
    if (replay.Block.PassEnded) {
        if (!replay.DeliveredInPass && replay.PassFilters == m_filters.Generation()) {
            replay.IdleAtFilters = replay.PassFilters;
        }
        replay.DeliveredInPass = false;
        replay.FoundInPass = false;
        replay.PassFilters = m_filters.Generation();
    }
}

void TDVBCoreInstance::CardStep(std::unique_lock<std::mutex>& lock, TReaderState& reader)
{
    TCardFeed& feed = reader.Card;
    const std::uint64_t tune = reader.Tune;
    m_filters.Pids(feed.Pids);
    const bool levelDue = TClock::now() >= feed.NextLevel;
    lock.unlock();

    TCardSource& card = *feed.Card;
    card.SetPids(feed.Pids);
    TDvrReadKind kind = TDvrReadKind::Nothing;
    feed.Packets.clear();
    if (!feed.Pids.empty()) {
        const TDvrRead read = card.Read(DVR_WAIT);
        kind = read.Kind;
        // Bytes were lost: a packet begun before the gap must not be completed with bytes from after it.
        if (kind == TDvrReadKind::Overflow) feed.Splitter.Reset();
        if (kind == TDvrReadKind::Data) {
            feed.Splitter.Feed(read.Bytes);
            while (const auto packet = feed.Splitter.Next())
                feed.Packets.push_back(*packet);
            for (const TPacket packet : feed.Packets)
                if (std::binary_search(feed.Pids.begin(), feed.Pids.end(), PacketPid(packet)))
                    feed.Recorder.Write(packet);
        }
    }
    std::optional<std::uint16_t> level;
    if (kind == TDvrReadKind::Failed) {
        feed.Recorder.Finish();
        card.SetPids({});
        level = 0;
    } else if (levelDue) {
        level = SignalLevel(card.Frontend().ReadSignal());
    }
    lock.lock();

    if (levelDue) feed.NextLevel = TClock::now() + LEVEL_INTERVAL;
    if (level && !Interrupted(tune)) m_cardLevel = *level;
    if (kind == TDvrReadKind::Failed) {
        // The card was pulled out or keeps failing: delivery ends cleanly until the next tuning tries again,
        // and the level says there is no signal, so a scan waits as it would on a dead transponder.
        reader.Feed = TFeed::None;
        return;
    }
    if (feed.Pids.empty()) {
        m_wake.wait_until(lock, feed.NextLevel, [&] { return Interrupted(tune) || !m_filters.Empty(); });
        return;
    }
    DeliverPackets(lock, reader, feed.Packets);
}

bool TDVBCoreInstance::Pause(std::uint64_t tune, std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [&] { return Interrupted(tune); });
}

bool TDVBCoreInstance::DeliverPackets(std::unique_lock<std::mutex>& lock, TReaderState& reader,
                                      std::span<const TPacket> packets)
{
    bool delivered = false;
    TPayloadBatch& batch = reader.Batch;
    for (const TPacket packet : packets) {
        if (PacketHasError(packet)) continue;
        const std::uint16_t pid = PacketPid(packet);
        if (!m_filters.HasPid(pid)) continue;
        if (!batch.Accepts(pid)) delivered |= Deliver(lock, reader);
        if (Interrupted(reader.Tune)) break;
        batch.Add(pid, PacketPayload(packet));
    }
    // A read's payloads go out with it, so a sparse PID is not held back until its batch fills.
    delivered |= Deliver(lock, reader);
    return delivered;
}

bool TDVBCoreInstance::Deliver(std::unique_lock<std::mutex>& lock, TReaderState& reader)
{
    TPayloadBatch& batch = reader.Batch;
    if (batch.Empty()) return false;
    bool delivered = false;
    const std::span<const std::uint8_t> bytes = batch.Bytes();
    m_filters.HandlesOf(batch.Pid(), reader.Targets);
    for (const std::uint32_t handle : reader.Targets) {
        if (Interrupted(reader.Tune)) break;
        // Looked up again before every call: an earlier callback may have removed this filter.
        const TFilter* const filter = m_filters.Find(handle);
        if (!filter) continue;
        const TDVBCallback callback = filter->Callback;
        const std::intptr_t argument = filter->Argument;
        m_busyHandle = handle;
        lock.unlock();
        callback(bytes.data(), static_cast<std::int32_t>(bytes.size()), argument);
        lock.lock();
        m_busyHandle = 0;
        m_callbackDone.notify_all();
        delivered = true;
    }
    batch.Clear();
    return delivered;
}
