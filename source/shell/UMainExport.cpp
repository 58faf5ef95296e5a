// TForm1's Save to commands: each reads the channel nodes of the tree and hands them to the Qt-free writer.
#include "UMain.h"

#include "UExportNames.h"
#include "UMenuTags.h"
#include "USettingsNames.h"
#include "UVdrDataExport.h"
#include "UXmlGuideWriter.h"
#include "UZoneSuffix.h"

#include <filesystem>

void TForm1::ConnectExport()
{
    connect(&XML1, &QAction::triggered, this, [this] { XML1Click(); });
    connect(&VDR1, &QAction::triggered, this, [this] { VDR1Click(VDR1); });
    connect(&MV1, &QAction::triggered, this, [this] { VDR1Click(MV1); });
}

std::vector<TSelectedChannel> TForm1::FirstRootChannels() const
{
    std::vector<TSelectedChannel> channels;
    if (ChannelTree.topLevelItemCount() == 0) return channels;
    const QTreeWidgetItem* root = ChannelTree.topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        const QTreeWidgetItem* node = root->child(i);
        channels.push_back(
            {static_cast<std::uint16_t>(node->data(0, Qt::UserRole).toUInt()), node->text(0).toLatin1().toStdString()});
    }
    return channels;
}

void TForm1::XML1Click()
{
    if (ChannelTree.topLevelItemCount() == 0 || StoreBusy()) return;
    const std::string folder = m_settings.ReadString(SECTION_MAIN, "SavePath", Folders().Program());
    const std::string proposed = ProposedExportName(Store.ProviderName, Store.ScanStart, ".xml");
    const auto target =
        m_services.Dialogs.AskSaveFileName(QString::fromLatin1(folder), QString::fromLatin1(proposed), QString());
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
    if (ChannelTree.topLevelItemCount() == 0 || StoreBusy()) return;
    // The first root of the theme view holds themes: their positions are no channel numbers.
    if (View.ThemeView) {
        m_services.Dialogs.ShowMessage(
            QStringLiteral("The theme list shows themes, not channels: turn View > Theme list off to export."));
        return;
    }
    const std::vector<TSelectedChannel> channels = FirstRootChannels();
    if (channels.empty()) return;
    const TVdrVariant variant = item.data().toInt() == TAG_EXPORT_MV ? TVdrVariant::Mv : TVdrVariant::Vdr;
    const std::string folder = m_settings.ReadString(SECTION_MAIN, "SavePath", Folders().Program());
    const std::string proposed =
        ProposedExportName(Store.ProviderName, Store.ScanStart, std::string(VdrDataExtension(variant)));
    const auto target =
        m_services.Dialogs.AskSaveFileName(QString::fromLatin1(folder), QString::fromLatin1(proposed), QString());
    if (!target) return;
    const TFileResult result = WriteVdrData(Store, channels, variant, std::filesystem::path(target->toStdU16String()));
    if (!result.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
}
