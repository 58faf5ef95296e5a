// The capture library loaded for real, on this machine's own devices: a card type naming no adapter opens only
// when DVBCore.ini configures a replay, and a frequency without a recording then has no signal.
#include "UDVBCoreLoader.h"
#include "UTuningBlock.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// No machine has 99 DVB adapters, so this card is missing everywhere, the test machine included.
constexpr TDVBCardType MISSING_CARD = 99;

TEST(DVBCoreCard, AMissingAdapterOpensOnlyWithAReplay)
{
    const TTempFolder folder;
    const TDVBCoreLibrary library(std::filesystem::path(ORBILISTA_PROGRAM_DIR), folder.Folder());
    ASSERT_TRUE(library.Loaded()) << library.Error();
    const TDVBCoreTable& core = library.Table();

    EXPECT_NE(core.DVBInit(&MISSING_CARD), 0);
    EXPECT_EQ(core.DVBAddFilter(
                  210, [](const std::uint8_t*, std::int32_t, std::intptr_t) {}, 0, 0, 0, 0),
              0u);

    folder.Write("a.ts", std::string(188, '\0'));
    folder.Write("DVBCore.ini", "[Replay]\r\n11881=a.ts\r\n");
    ASSERT_EQ(core.DVBInit(&MISSING_CARD), 0);
    const TTuningBlock elsewhere = MakeTuningBlock({.Freq = 12012}, 0).Block;
    EXPECT_NE(core.DVBParams(elsewhere.data(), DVBPARAMS_MODE), 0);
    TTunerInfo info{};
    info.fill(0xFF);
    EXPECT_EQ(core.DVBGetTunerInfo(info.data()), 0);
    EXPECT_EQ(info[TUNER_INFO_LEVEL_OFFSET] | info[TUNER_INFO_LEVEL_OFFSET + 1] << 8, 0);
    EXPECT_EQ(core.DVBClose(-1), 0);
}

} // namespace
