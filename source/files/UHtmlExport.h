// The guide as static HTML pages: an index page with a table of links to the channels, and one page per channel
// listing its programmes by day, with day links at the top and a link to the next channel's page.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"
#include "UProgramRowText.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class TEpgStore;

/// What the pages take from the language, the locale and the settings.
struct THtmlExportOptions
{
    TDayNames DayNames = DEFAULT_DAY_NAMES; ///< index 0 = Monday, as the list shows them
    std::string TimeSeparator = ":";        ///< between hours and minutes of a start
    /// Channel links per index row ("ChannelsRows"): below 1 counts as 1, above 255 (more than a guide has
    /// channels) as 255, so every row has a cell and a setting cannot blow the index up.
    int ChannelsRows = 3;
};

/// One channel page: its file name, a plain name in the folder of the index page, and its bytes.
struct THtmlPage
{
    std::string FileName;
    std::string Text;
};

struct THtmlPages
{
    std::string Index;
    std::vector<THtmlPage> ChannelPages; ///< one per selected channel, in selection order
};

/// The page file of a channel: the provider name, the channel number with at least three digits, ".html"
/// (channel 7 of "Sport" gives "Sport007.html").
std::string HtmlChannelPageName(const std::string& providerName, std::uint16_t channel);
/// The link to that page as the pages write it: a blank becomes "%20", and every byte a relative link cannot carry
/// as it is ("%", "#", "?", ":", quotes, brackets, bytes above 127...) is written as "%" and two hex digits.
std::string HtmlChannelLink(const std::string& providerName, std::uint16_t channel);
/// text with "&", "<", ">" and double quotes written as character references, so that a broadcast text is shown
/// as text and never read as markup.
std::string EscapeHtml(std::string_view text);

/// The bytes of the index and of every channel page of the selection (channels in tree order, labelled as the tree
/// shows them). Programme texts come from the store; the index shows the labels, a channel page's heading the
/// store's channel name. An empty selection gives an index without rows and no channel page.
THtmlPages ComposeHtmlExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                             const THtmlExportOptions& options);

/// Writes the index to indexFile and the channel pages beside it, each page atomically. A page that cannot be
/// written does not stop the others; the result then fails and its message names the first such page and says how
/// many more failed. Count is the bytes written. A provider name that would place pages outside the index's
/// folder is refused before anything is written.
TFileResult WriteHtmlExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                            const std::filesystem::path& indexFile, const THtmlExportOptions& options);
