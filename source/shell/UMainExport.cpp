// TForm1's Save to commands: each reads the channel nodes of the tree and hands them to the Qt-free writer.
#include "UMain.h"

#include "UCsvExport.h"
#include "UExportNames.h"
#include "UHtmlExport.h"
#include "ULocaleFacts.h"
#include "UMenuTags.h"
#include "UProviderOutput.h"
#include "USettingsNames.h"
#include "UTreeItems.h"
#include "UVdr2Export.h"
#include "UVdrDataExport.h"
#include "UXmlGuideWriter.h"
#include "UZoneSuffix.h"

#include <QFileInfo>

#include <filesystem>

namespace {

/// The folder of a chosen file as the settings keep it: with a trailing separator, like the program folder.
std::string FolderOf(const QString& file)
{
    return (QFileInfo(file).absolutePath() + QLatin1Char('/')).toLatin1().toStdString();
}

} // namespace

void TForm1::ConnectExport()
{
    connect(&XML1, &QAction::triggered, this, [this] { XML1Click(); });
    connect(&VDR1, &QAction::triggered, this, [this] { VDR1Click(VDR1); });
    connect(&MV1, &QAction::triggered, this, [this] { VDR1Click(MV1); });
    connect(&VDR261, &QAction::triggered, this, [this] { VDR261Click(); });
    connect(&Html1, &QAction::triggered, this, [this] { Html1Click(); });
    connect(&Csv1, &QAction::triggered, this, [this] { Csv1Click(); });
}

std::vector<TSelectedChannel> TForm1::FirstRootChannels() const
{
    std::vector<TSelectedChannel> channels;
    if (ChannelTree.topLevelItemCount() == 0) return channels;
    const QTreeWidgetItem* root = ChannelTree.topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        channels.push_back({NodeNumber(*root->child(i)), NodeLabel(*root->child(i))});
    return channels;
}

void TForm1::XML1Click()
{
    if (ExportRefused()) return;
    const auto target = AskExportFile("SavePath", ".xml", false);
    if (!target) return;
    const std::vector<TSelectedChannel> channels = FirstRootChannels();
    if (channels.empty()) return;
    const std::filesystem::path file(target->toStdU16String());
    const TXmlWriteResult result = WriteXmlGuide(Store, channels, HourBias, CurrentZoneSuffix(), file);
    if (!result.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
    if (result.Ok && result.LeftOut != 0)
        m_services.Dialogs.ShowMessage(QString::fromLatin1(LeftOutNotice(result.LeftOut, file.string())));
}

void TForm1::VDR1Click(const QAction& item)
{
    if (ExportRefused()) return;
    // No dialog when the first root holds no channel.
    const std::vector<TSelectedChannel> channels = FirstRootChannels();
    if (channels.empty()) return;
    const TVdrVariant variant = item.data().toInt() == TAG_EXPORT_MV ? TVdrVariant::Mv : TVdrVariant::Vdr;
    const auto target = AskExportFile("SavePath", std::string(VdrDataExtension(variant)), false);
    if (!target) return;
    ReportExport(WriteVdrData(Store, channels, variant, std::filesystem::path(target->toStdU16String())));
}

void TForm1::VDR261Click()
{
    if (ExportRefused()) return;
    const std::vector<TSelectedChannel> channels = FirstRootChannels();
    if (channels.empty()) return;
    const auto target = AskExportFile("SavePath", std::string(VDR2_EXTENSION), false);
    if (!target) return;
    const std::filesystem::path file(target->toStdU16String());
    const TProviderOutput output = ReadProviderOutput(m_settings, Store.ProviderName);
    const TVdr2WriteResult result = WriteVdr2Data(Store, channels, output, HourBias, Store.ProviderName, file);
    ReportExport(result);
    // Channels without ids (a guide not scanned here) and starts VDR cannot take are said, not kept silent.
    if (const std::string notice = Vdr2LeftOutNotice(result.LeftOutChannels, result.LeftOutProgrammes, file.string());
        result.Ok && !notice.empty())
        m_services.Dialogs.ShowMessage(QString::fromStdString(notice));
}

bool TForm1::ExportRefused()
{
    // With no guide shown there is nothing to save; a busy store gives its own message.
    if (ChannelTree.topLevelItemCount() == 0 || StoreBusy()) return true;
    // The first root of the theme view holds themes: their positions are no channel numbers.
    if (!View.ThemeView) return false;
    m_services.Dialogs.ShowMessage(
        QStringLiteral("The theme view lists themes, not channels: switch it off to save the channels."));
    return true;
}

std::optional<QString> TForm1::AskExportFile(std::string_view folderKey, const std::string& extension,
                                             bool rememberFolder)
{
    const std::string folder = m_settings.ReadString(SECTION_MAIN, folderKey, Folders().Program());
    const std::string proposed = ProposedExportName(Store.ProviderName, Store.ScanStart, extension);
    auto target =
        m_services.Dialogs.AskSaveFileName(QString::fromLatin1(folder), QString::fromLatin1(proposed), QString());
    if (!target || !rememberFolder) return target;
    try {
        m_settings.WriteString(SECTION_MAIN, folderKey, FolderOf(*target));
    } catch (const TSettingsWriteError& error) {
        // The folder is only remembered for the next dialog; the export goes on.
        ReportWriteError(error);
    }
    return target;
}

void TForm1::ReportExport(const TFileResult& result)
{
    if (!result.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
    if (result.Ok && !result.Warning.empty()) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Warning));
}

void TForm1::Html1Click()
{
    if (ExportRefused()) return;
    THtmlExportOptions options;
    options.ChannelsRows = m_settings.ReadInteger(SECTION_MAIN, "ChannelsRows", 3);
    options.DayNames = View.DayNames;
    options.TimeSeparator = View.TimeSeparator;
    const auto target = AskExportFile("SavePath", ".htm", true);
    if (!target) return;
    ReportExport(WriteHtmlExport(Store, FirstRootChannels(), std::filesystem::path(target->toStdU16String()), options));
}

void TForm1::Csv1Click()
{
    if (ExportRefused()) return;
    TCsvExportOptions options;
    options.ListSeparator = UserLocaleFacts().ListSeparator;
    options.ZoneSuffix = CurrentZoneSuffix();
    const auto target = AskExportFile("SavePathCSV", ".csv", true);
    if (!target) return;
    ReportExport(WriteCsvExport(Store, FirstRootChannels(), std::filesystem::path(target->toStdU16String()), options));
}
