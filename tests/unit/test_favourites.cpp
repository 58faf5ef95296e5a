// The favourites rules and the provider section: which picked nodes are added, the order after an addition,
// which favourites a removal takes and in what order, and the section's entries and guide-file step.
#include "UFavourites.h"
#include "UProviderSection.h"

#include "UEpgStore.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TNodes = std::vector<TFavouriteNode>;

// The position and the channel number are separate values: position is the node's place in the
// tree, which removal returns, while number and label form the nested favourite that an addition
// compares and stores.
TPickedNode Picked(TNodePlace place, int position, std::uint16_t number, std::string label)
{
    return {place, position, {number, std::move(label)}};
}

constexpr auto PROVIDER = TNodePlace::Provider;
constexpr auto FAVOURITE = TNodePlace::Favourites;
constexpr auto ROOT = TNodePlace::Root;

TEST(Favourites, AddingTakesNewChannelsOnceAndSortsByLabel)
{
    // Favourites "Zeta" (3) and "Alpha" (1) are out of order after a rename.
    const TNodes current = {{3, "Zeta"}, {1, "Alpha"}};
    // Pick opens with two flags, the favourites-only view and then the theme view, followed by the
    // place of the current node and the picked nodes in the order they were picked.
    struct TRow
    {
        const char* Name;
        TFavouritesPick Pick;
        // A value is the whole new list, old favourites included, and nullopt means nothing is to
        // be changed. The two must stay distinct, because current is unsorted and a needless
        // rewrite would reorder it.
        std::optional<TNodes> Expected;
    };
    // Channels are matched by number and not by label. In the second row "Canal" is a root, 3 and
    // 1 are favourites already, and 6 comes twice, so only "dos" is added; channel 1 keeps its
    // label "Alpha" although it was picked as "Uno". The last four rows pick a channel that could
    // be added, so the refusal comes from the view or the current node alone.
    const std::vector<TRow> rows = {
        {"three picked, sorted in with the others, small letter first among equal letters",
         {false,
          false,
          PROVIDER,
          {Picked(PROVIDER, 2, 5, "mu"), Picked(PROVIDER, 0, 2, "beta"), Picked(PROVIDER, 1, 4, "Mu")}},
         TNodes{{1, "Alpha"}, {2, "beta"}, {5, "mu"}, {4, "Mu"}, {3, "Zeta"}}},
        {"roots and channels already favourites are skipped, a channel picked twice is added once",
         {false,
          false,
          PROVIDER,
          {Picked(ROOT, 0, 0, "Canal"), Picked(FAVOURITE, 0, 3, "Zeta"), Picked(PROVIDER, 0, 1, "Uno"),
           Picked(PROVIDER, 1, 6, "dos"), Picked(FAVOURITE, 2, 6, "dos")}},
         TNodes{{1, "Alpha"}, {6, "dos"}, {3, "Zeta"}}},
        {"every picked channel a favourite already: not even the order changes",
         {false, false, FAVOURITE, {Picked(FAVOURITE, 0, 3, "Zeta"), Picked(PROVIDER, 3, 1, "Uno")}},
         std::nullopt},
        {"the current node a root", {false, false, ROOT, {Picked(PROVIDER, 0, 2, "beta")}}, std::nullopt},
        {"no current node", {false, false, std::nullopt, {Picked(PROVIDER, 0, 2, "beta")}}, std::nullopt},
        {"favourites-only view", {true, false, FAVOURITE, {Picked(PROVIDER, 0, 2, "beta")}}, std::nullopt},
        {"theme view", {false, true, PROVIDER, {Picked(PROVIDER, 0, 2, "Film")}}, std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(AddFavourites(row.Pick, current, CompareLabels), row.Expected);
    }
}

// Positions are returned from high to low so that a caller can erase them one after another:
// taking out 3 first leaves 1 and 0 pointing at the same nodes, whereas starting with 0 would
// shift the others down.
TEST(Favourites, RemovalTakesTheSelectedFavouritesFromTheHighestPositionDown)
{
    struct TRow
    {
        const char* Name;
        TFavouritesPick Pick;
        // An empty list means nothing is removed; there is no nullopt here as there is for
        // additions.
        std::vector<int> Expected;
    };
    // The first row picks positions 1, 3, 0 and 3 again among the favourites, which gives 3, 1, 0
    // without the repeat; position 4 belongs to a provider node and is ignored. The current node
    // must itself be in the favourites branch, even when a favourite is picked. The
    // favourites-only view, which refuses additions, allows removals.
    const std::vector<TRow> rows = {
        {"favourites picked in any order, one twice; other nodes left alone",
         {false,
          false,
          FAVOURITE,
          {Picked(FAVOURITE, 1, 2, "b"), Picked(PROVIDER, 4, 9, "x"), Picked(FAVOURITE, 3, 4, "d"),
           Picked(FAVOURITE, 0, 1, "a"), Picked(FAVOURITE, 3, 4, "d")}},
         {3, 1, 0}},
        {"the current node under the provider node", {false, false, PROVIDER, {Picked(FAVOURITE, 1, 2, "b")}}, {}},
        {"the current node a root", {false, false, ROOT, {Picked(FAVOURITE, 1, 2, "b")}}, {}},
        {"no current node", {false, false, std::nullopt, {Picked(FAVOURITE, 1, 2, "b")}}, {}},
        {"favourites-only view", {true, false, FAVOURITE, {Picked(FAVOURITE, 2, 3, "c")}}, {2}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FavouritesToRemove(row.Pick), row.Expected);
    }
}

struct TProviderSectionTest : testing::Test
{
    // Storage has to stay declared before Store: members are initialised in declaration order, and
    // the reference is bound to the object that Storage owns.
    std::unique_ptr<TEpgStore> Storage = std::make_unique<TEpgStore>();
    TEpgStore& Store = *Storage;
    void SetUp() override { Store.Reset(0); }
};

TEST_F(TProviderSectionTest, TwelveBookmarksAndTwoFavouritesComeInTheOrderTheyAreReadBack)
{
    // The first three ids cover the largest value, zero and hexadecimal letters. The loop adds 4
    // to 12, so from the fourth bookmark on the id equals the bookmark's own number and the total
    // is twelve.
    std::vector<std::uint32_t> ids = {0xFFFFFFFF, 0, 0xabcdef01};
    for (std::uint32_t id = 4; id <= 12; ++id)
        ids.push_back(id);
    // The blanks around the first name and the empty alias of the second must both come out
    // unchanged; an empty alias still gets its own entry.
    const std::vector<TFavourite> favourites = {{" Canal Uno ", "One"}, {"dos", ""}};
    std::vector<TSettingsEntry> expected = {
        {"hoffset", "-12"}, {"n_b", "12"}, {"bkm1", "FFFFFFFF"}, {"bkm2", "00000000"}, {"bkm3", "ABCDEF01"}};
    // Ids are written as eight upper-case hexadecimal digits. Up to 9 the decimal digit serves as
    // it is; from 10 on a letter is worked out, so k = 10 gives 0000000A and k = 12 gives
    // 0000000C.
    for (int k = 4; k <= 12; ++k)
        expected.push_back({"bkm" + std::to_string(k),
                            k < 10 ? "0000000" + std::to_string(k) : std::string("0000000") + char('A' + k - 10)});
    expected.insert(expected.end(),
                    {{"n_f", "2"}, {"name1", " Canal Uno "}, {"alias1", "One"}, {"name2", "dos"}, {"alias2", ""}});
    EXPECT_EQ(ProviderSectionEntries(-12, ids, favourites), expected);

    // Without favourites there is no count at all.
    EXPECT_EQ(ProviderSectionEntries(3, {}, {}), (std::vector<TSettingsEntry>{{"hoffset", "3"}, {"n_b", "0"}}));
}

TEST_F(TProviderSectionTest, HandWrittenOutputKeysSurviveASave)
{
    const TTempFolder folder;
    const auto path = folder / "Orbilista.ini";
    // The section is written "Demo" but asked for as "demo", and "timezone" comes back as
    // "TimeZone", so neither lookup depends on case and the kept key takes its fixed spelling. The
    // unknown key "other" is not kept, nor are hoffset and n_b, which ProviderSectionEntries
    // writes itself.
    folder.Write("Orbilista.ini", "[Demo]\nhoffset=1\ntimezone=Europe/Madrid\nn_b=0\nSource=S13E\nother=x\n");
    TSettingsFile settings(path);
    const std::vector<TSettingsEntry> kept = KeptProviderEntries(settings, "demo");
    EXPECT_EQ(kept, (std::vector<TSettingsEntry>{{"TimeZone", "Europe/Madrid"}, {"Source", "S13E"}}));
    // The kept entries must be read before this call, since they are handed back in as part of the
    // section that takes the old one's place.
    settings.ReplaceSection("Demo", ProviderSectionEntries(2, {}, {}, kept));
    EXPECT_EQ(settings.ReadString("Demo", "TimeZone", ""), "Europe/Madrid");
    EXPECT_EQ(settings.ReadString("Demo", "Source", ""), "S13E");
    EXPECT_EQ(settings.ReadInteger("Demo", "hoffset", 0), 2);
}

TEST_F(TProviderSectionTest, BookmarksAndFavouritesAreTakenFromTheStore)
{
    // Numbers start at 1 for what is appended after a reset: node 1 below finds this channel, and
    // bookmarks 1 and 2 find the ids 0x10 and 0x20. Number 0 is left out in both lists.
    const std::uint16_t channel = Store.AppendChannel();
    Store.Channels[channel].ChannelName = "  Canal Uno ";
    for (const std::uint32_t id : {0x10u, 0x20u}) {
        const std::uint16_t program = Store.AppendProgram();
        Store.Programs[program].ProgramId = id;
    }
    // Programme numbers that name no programme are left out, the rest keep the list's order.
    const std::vector<std::uint16_t> bookmarks = {2, 0, 3, 65535, 1};
    EXPECT_EQ(BookmarkIds(Store, bookmarks), (std::vector<std::uint32_t>{0x20, 0x10}));
    // The name is the store's, blanks and all; a node numbered past the channels is left out.
    const TNodes nodes = {{2, "Nowhere"}, {1, "One"}, {0, "Root"}};
    const std::vector<TFavourite> favourites = TreeFavourites(Store, nodes);
    // This has to be an ASSERT, because the next lines index the first element.
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0].Name, "  Canal Uno ");
    EXPECT_EQ(favourites[0].Alias, "One");
}

TEST(ProviderSection, WhenASaveWritesAndWhatBecomesOfTheGuideFile)
{
    struct TSavedRow
    {
        const char* Name;
        const char* Provider;
        bool ScanRunning;
        bool TreeEmpty;
        bool Expected;
    };
    // Each refused row differs from the first one in a single input, so a failure points straight
    // at the condition that broke.
    const std::vector<TSavedRow> saved = {
        {"a provider shown", "Canal", false, false, true},
        {"the unnamed scan provider", "orbilista", false, false, false},
        {"no provider", "", false, false, false},
        {"a scan running", "Canal", true, false, false},
        {"an empty tree", "Canal", false, true, false},
    };
    for (const TSavedRow& row : saved) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(IsProviderSectionSaved(row.Provider, row.ScanRunning, row.TreeEmpty), row.Expected);
    }

    struct TStepRow
    {
        const char* Name;
        const char* Provider;
        bool ThemeView;
        bool HasFavourites;
        TFavouritesGuideStep Expected;
    };
    // Theme view and the provider name "Favorites" give Keep whether or not there are favourites.
    // Only outside those two cases does HasFavourites decide between Write and Remove, so the
    // guide file is not removed merely because another view is shown.
    const std::vector<TStepRow> rows = {
        {"favourites", "Canal", false, true, TFavouritesGuideStep::Write},
        {"none left", "Canal", false, false, TFavouritesGuideStep::Remove},
        {"theme view", "Canal", true, true, TFavouritesGuideStep::Keep},
        {"theme view, none stored", "Canal", true, false, TFavouritesGuideStep::Keep},
        {"the combined view with favourites", "Favorites", false, true, TFavouritesGuideStep::Keep},
        {"the combined view without", "Favorites", false, false, TFavouritesGuideStep::Keep},
    };
    for (const TStepRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FavouritesGuideStep(row.Provider, row.ThemeView, row.HasFavourites), row.Expected);
    }
}

} // namespace
