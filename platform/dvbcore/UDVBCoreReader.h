// What the reader thread keeps between its steps: the replay being played, the card being read, and the batch
// of payloads for the next capture call.
#pragma once

#include "UCardRecorder.h"
#include "UCardSource.h"
#include "UPacketSplitter.h"
#include "UPayloadBatch.h"
#include "UReplayPacer.h"
#include "UReplaySource.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class TFeed {
    None,   ///< nothing to play: no recording for the frequency and no card, a card that failed, or tuning
    Replay, ///< the frequency's recording
    Card,   ///< the card, tuned
};

struct TReplayFeed
{
    TReplaySource Source;
    TReplayPacer Pacer;
    TReplayBlock Block;
    // A whole pass that found nothing for any filter is not read again until a filter is added: a recording
    // without the wanted PIDs (or an empty one) must not be re-read at full speed for ever.
    bool DeliveredInPass = false;
    // Whether the pass found any packet at all, filtered or not: a recording without one is empty.
    bool FoundInPass = false;
    std::uint64_t PassFilters = 0;
    std::optional<std::uint64_t> IdleAtFilters;
};

struct TCardFeed
{
    std::unique_ptr<TCardSource> Card; // nullptr: no card opened
    TPacketSplitter Splitter;
    TCardRecorder Recorder;
    std::vector<std::uint16_t> Pids; // the filtered PIDs as of this step
    std::vector<TPacket> Packets;    // the whole packets of this step's read
    std::chrono::steady_clock::time_point NextLevel;
};

struct TReaderState
{
    TReplayFeed Replay;
    TCardFeed Card;
    TPayloadBatch Batch;
    std::vector<std::uint32_t> Targets;
    std::uint64_t Tune = 0; // the tuning being played
    TFeed Feed = TFeed::None;
};
