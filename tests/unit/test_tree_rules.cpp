// The channel tree: the channel, favourites-only and theme views, favourites matched by name in any case, the
// label order, and reading the stored favourites and view options.
#include "UChannelTreeRules.h"
#include "ULabelOrder.h"
#include "UStoredFavourites.h"
#include "UViewState.h"

#include "UEpgStore.h"
#include "USettingsFile.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Gives each test a fresh store and default view options. A test adds channels, sets the view's
// flags and then calls Build, which works on the store as it stands at that moment.
class TreeRules : public ::testing::Test
{
protected:
    // The reference store binds to the object m_storage owns, so m_storage must stay declared
    // before store: members are initialised in the order of their declaration, not in the order of
    // this list.
    TreeRules() : m_storage(std::make_unique<TEpgStore>()), store(*m_storage)
    {
        store.Reset(0.0);
        store.ProviderName = "Demo";
    }

    /// A channel, with one programme of the theme when theme is not null.
    std::uint16_t AddChannel(std::string name, const char* theme = "Film")
    {
        const std::uint16_t c = store.AppendChannel();
        store.Channels[c].ChannelName = std::move(name);
        // A null theme leaves the channel without any programme, which keeps it out of the
        // provider node but not out of the favourites.
        if (theme) {
            const std::uint16_t k = store.AppendProgram();
            // The channel number is narrowed to a byte here, so this helper only suits numbers up
            // to 255.
            store.Programs[k].ChannelIndex = static_cast<std::uint8_t>(c);
            store.Programs[k].ThemeText = theme;
            store.AddEvent(c, k);
        }
        return c;
    }

    // Const concerns the fixture's own members only: store is a reference, and building the theme
    // view still refills ThemeNames in the store behind it.
    TChannelTree Build(const std::vector<TFavourite>& favourites = {}) const
    {
        return BuildChannelTree(store, view, favourites);
    }

    static Texts Labels(const TTreeNode& node)
    {
        Texts labels;
        for (const auto& child : node.Children)
            labels.push_back(child.Label);
        return labels;
    }

    std::unique_ptr<TEpgStore> m_storage;
    TEpgStore& store;
    TViewState view;
};

TEST(LabelOrder, CaseBlindThenSmallLetterFirst)
{
    struct Row
    {
        const char* a;
        const char* b;
        int sign;
    };
    // Case is ignored first and only breaks a tie. \"Ab\" and \"aB\" are equal once folded, so the
    // first letter decides and the small one goes first, giving 1. \"bbc\" stands before \"BBC
    // One\" because the folded text is a prefix of the longer one, and no tie is left to break.
    const Row rows[] = {
        {"bbc", "BBC", -1},      {"BBC", "bbc", 1},
        {"abc", "ABD", -1},      {"Ab", "aB", 1},
        {"aB", "Ab", -1},        {"", "a", -1},
        {"Zdf", "arte", 1},      {"same", "same", 0},
        {"bbc", "BBC One", -1},  {"\xE9t\xE9", "\xC9t\xE9", -1}, // Latin-1 capitals fold as well
        {"\xC9t\xE9", "zoo", 1},                                 // after folding, by code
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        const int result = CompareLabels(row.a, row.b);
        // Only the sign of the result is compared, so CompareLabels may return any positive or
        // negative number.
        EXPECT_EQ((result > 0) - (result < 0), row.sign);
    }
}

TEST_F(TreeRules, ChannelViewShowsChannelsWithProgrammesAndTheFavouritesNode)
{
    AddChannel("  Cnn   ");
    AddChannel("BBC");
    AddChannel("bbc");
    AddChannel("abc");
    const auto silent = AddChannel("Silent", nullptr); // no programmes

    const auto tree = Build({{"silent", "Quiet"}});
    ASSERT_EQ(tree.Roots.size(), 2u);
    ASSERT_EQ(tree.ProviderRoot, 0);
    ASSERT_EQ(tree.FavouritesRoot, 1);
    const auto& provider = tree.Roots[0];
    EXPECT_EQ(provider.Label, "Demo");
    EXPECT_EQ(provider.Number, PROVIDER_NODE_NUMBER);
    EXPECT_TRUE(provider.Expanded);
    // The blanks around Cnn are gone, Silent is left out, and of the two names that differ only in
    // case the small letters come first.
    EXPECT_EQ(Labels(provider), (Texts{"abc", "bbc", "BBC", "Cnn"}));
    // A node's number is the channel's, not its place in the list: Cnn was added first and is
    // shown last, yet keeps number 1.
    EXPECT_EQ(provider.Children[3].Number, 1);

    const auto& favourites = tree.Roots[1];
    EXPECT_EQ(favourites.Label, "Demo favorites");
    EXPECT_EQ(favourites.Number, FAVOURITES_NODE_NUMBER);
    EXPECT_FALSE(favourites.Expanded);
    ASSERT_EQ(Labels(favourites), (Texts{"Quiet"})); // shown although the channel has no programmes
    EXPECT_EQ(favourites.Children[0].Number, silent);

    // This list follows channel numbers instead of label order, covers channels without programmes
    // too, and holds the alias where a channel is a favourite.
    EXPECT_EQ(tree.ChannelNameList, (Texts{"Cnn", "BBC", "bbc", "abc", "Quiet"}));
    ASSERT_NE(tree.FirstSelection(), nullptr);
    EXPECT_EQ(tree.FirstSelection()->Label, "abc");
    // The numbers come in the order shown, abc, bbc, BBC, Cnn, which is the reverse of the order
    // in which they were added.
    EXPECT_EQ(FirstRootNumbers(tree), (std::vector<std::uint16_t>{4, 3, 2, 1}));
}

TEST_F(TreeRules, FavouritesMatchTrimmedNamesInAnyCaseOneChannelEach)
{
    const auto news = AddChannel("News 24         ");
    const auto sport = AddChannel("Sport");
    const auto twinA = AddChannel("Twin");
    const auto twinB = AddChannel("Twin");

    const std::vector<TFavourite> stored{
        {"NEWS 24", "Sport"},   // an alias equal to another channel's name
        {"sport", "Games"},     // still finds the channel called Sport, not the alias above
        {"twin", "Twin one"},   // two channels of the same name: each favourite takes the next one
        {"TWIN", "Twin two"},   //
        {"Twin", "Twin three"}, // no third Twin: skipped
        {"Gone", "Gone"},       // no such channel: skipped
    };
    const auto tree = Build(stored);
    const auto& favourites = tree.Roots[1];
    // Favourites are sorted by alias, not by their stored order. The label Sport belongs to the
    // channel News 24 here, which is why the numbers are checked as well.
    ASSERT_EQ(Labels(favourites), (Texts{"Games", "Sport", "Twin one", "Twin two"}));
    EXPECT_EQ(favourites.Children[0].Number, sport);
    EXPECT_EQ(favourites.Children[1].Number, news);
    EXPECT_EQ(favourites.Children[2].Number, twinA);
    EXPECT_EQ(favourites.Children[3].Number, twinB);
    EXPECT_EQ(tree.ChannelNameList, (Texts{"Sport", "Games", "Twin one", "Twin two"}));
    // The provider node keeps the channels' own names.
    EXPECT_EQ(Labels(tree.Roots[0]), (Texts{"News 24", "Sport", "Twin", "Twin"}));
}

TEST_F(TreeRules, FavouritesOnlyViewHasJustTheFavouritesNode)
{
    AddChannel("Alpha");
    const auto beta = AddChannel("Beta");
    const auto gamma = AddChannel("Gamma");
    view.OnlyFav = true;

    const auto tree = Build({{"gamma", "zeta"}, {"BETA", "Eta"}});
    ASSERT_EQ(tree.Roots.size(), 1u);
    // An index of -1 marks a root that this view does not have, so callers must test it before
    // using it on Roots.
    EXPECT_EQ(tree.ProviderRoot, -1);
    EXPECT_EQ(tree.FavouritesRoot, 0);
    EXPECT_TRUE(tree.Roots[0].Expanded); // the first root
    EXPECT_EQ(Labels(tree.Roots[0]), (Texts{"Eta", "zeta"}));
    EXPECT_EQ(FirstRootNumbers(tree), (std::vector<std::uint16_t>{beta, gamma}));
    EXPECT_EQ(tree.ChannelNameList, (Texts{"Alpha", "Eta", "zeta"}));

    // With no match the favourites root is still there but empty, and FirstSelection gives null,
    // which a caller has to expect.
    const auto empty = Build({{"nothing", "matches"}});
    ASSERT_EQ(empty.Roots.size(), 1u);
    EXPECT_TRUE(empty.Roots[0].Children.empty());
    EXPECT_EQ(empty.FirstSelection(), nullptr);
}

TEST_F(TreeRules, ThemeViewListsDistinctThemesFirstSpellingKept)
{
    const auto one = AddChannel("One", "drama");
    AddChannel("Two", "Sport");
    AddChannel("Three", "DRAMA");
    AddChannel("Four", "Comedy");
    AddChannel("Five", nullptr);
    store.ThemeNames = {"left over"};
    view.ThemeView = true;
    view.OnlyFav = true; // the theme view always has its provider node

    const auto tree = Build({{"one", "First"}});
    // The old content is replaced. DRAMA of the third channel folds into the drama met first, so
    // three names remain, in the order they were found.
    EXPECT_EQ(store.ThemeNames, (Texts{"drama", "Sport", "Comedy"}));
    ASSERT_EQ(tree.Roots.size(), 1u);
    EXPECT_EQ(tree.FavouritesRoot, -1);
    EXPECT_EQ(tree.ProviderRoot, 0);
    const auto& provider = tree.Roots[0];
    EXPECT_TRUE(provider.Expanded);
    EXPECT_EQ(Labels(provider), (Texts{"Comedy", "drama", "Sport"}));
    EXPECT_EQ(provider.Children[0].Number, 2); // numbers are positions in ThemeNames
    EXPECT_EQ(provider.Children[1].Number, 0);
    EXPECT_EQ(tree.FirstSelection()->Label, "Comedy");
    // Channel names are refilled in this view too, so bookmarks made here pass names, not a loader's ids.
    EXPECT_EQ(tree.ChannelNameList[one - 1], "First");
}

TEST_F(TreeRules, ThemeViewOfAGuideWithoutProgrammes)
{
    AddChannel("One", nullptr);
    view.ThemeView = true;
    const auto tree = Build();
    ASSERT_EQ(tree.Roots.size(), 1u);
    EXPECT_TRUE(tree.Roots[0].Children.empty());
    EXPECT_TRUE(store.ThemeNames.empty());
    EXPECT_EQ(tree.FirstSelection(), nullptr);
}

TEST_F(TreeRules, TheCallersOrderIsUsed)
{
    AddChannel("a");
    AddChannel("c");
    AddChannel("b");
    // Swapping the two arguments turns the order round, so c, b, a can only come from the
    // comparison passed in.
    const auto descending = [](std::string_view x, std::string_view y) { return CompareLabels(y, x); };
    const auto tree = BuildChannelTree(store, view, {}, descending);
    EXPECT_EQ(Labels(tree.Roots[0]), (Texts{"c", "b", "a"}));
}

TEST_F(TreeRules, ChannelCountPastTheSlotsIsBounded)
{
    AddChannel("One");
    // The count claims more channels than were added. The name list stops at 255 entries, and only
    // the channel with a programme becomes a node.
    store.ChannelCount = 300;
    const auto tree = Build();
    EXPECT_EQ(tree.ChannelNameList.size(), 255u);
    EXPECT_EQ(Labels(tree.Roots[0]), (Texts{"One"}));
}

TEST(StoredFavourites, ReadsTheProviderSectionInKeyOrder)
{
    const TTempFolder folder;
    // The section name and the keys differ in case from what is asked for, and the second name has
    // blanks around it that must be trimmed. The last section claims a huge count without listing
    // any name.
    folder.Write("Orbilista.ini", "[MAIN]\r\nonlyfav=1\r\nPastEvents=0\r\n"
                                  "[demo]\r\nhoffset=1\r\nN_F=3\r\nname1=News 24\r\nalias1=News\r\n"
                                  "NAME2= Sport \r\nname3=Film\r\nalias3=Cinema\r\n"
                                  "[Other]\r\nn_f=2147483647\r\n");
    const TSettingsFile settings(folder / "Orbilista.ini");

    const auto favourites = ReadFavourites(settings, "Demo");
    ASSERT_EQ(favourites.size(), 3u);
    EXPECT_EQ(favourites[0].Name, "News 24");
    EXPECT_EQ(favourites[0].Alias, "News");
    EXPECT_EQ(favourites[1].Name, "Sport");
    EXPECT_EQ(favourites[1].Alias, ""); // missing alias
    EXPECT_EQ(favourites[2].Alias, "Cinema");

    EXPECT_TRUE(ReadFavourites(settings, "Absent").empty());
    // The claimed count of 2147483647 is cut to MAX_FAVOURITES, so a damaged file cannot make the
    // reader build billions of entries.
    EXPECT_EQ(ReadFavourites(settings, "Other").size(), static_cast<std::size_t>(MAX_FAVOURITES));

    TViewState view;
    // Set to true beforehand so that the false below proves that a missing key resets the option
    // instead of leaving the old value.
    view.showyear = true;
    ReadViewOptions(settings, view);
    EXPECT_TRUE(view.OnlyFav);
    EXPECT_FALSE(view.showyear);
    EXPECT_FALSE(view.pastevents);
    EXPECT_FALSE(view.viewtimeleft);
}

} // namespace
