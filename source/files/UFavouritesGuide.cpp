// Writing and removing a provider's favourites guide file through the guide writer.
#include "UFavouritesGuide.h"

#include "UEpgStore.h"
#include "UFolders.h"
#include "UProviderFiles.h"
#include "UZoneSuffix.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Saving and removing build the same path from the provider name and this ending, and both refuse
// a name that is not a plain file name before touching the disk. The path is built first because
// the refusal names it.
constexpr const char* FAVOURITES_ENDING = ".xml.fav";

std::string NotPlain(const std::string& path)
{
    return "Unable to write the file " + path + ": the provider name is not a plain file name";
}

} // namespace

std::string FavouritesGuidePath(const TFolders& folders, const std::string& providerName)
{
    return folders.DataFile(providerName + FAVOURITES_ENDING);
}

TXmlWriteResult SaveFavouritesGuide(const TEpgStore& store, std::span<const TSelectedChannel> favourites,
                                    const TFolders& folders, int hourBias)
{
    const std::string path = FavouritesGuidePath(folders, store.ProviderName);
    if (!IsPlainFileName(store.ProviderName)) {
        TXmlWriteResult refused;
        refused.Ok = false;
        refused.Message = NotPlain(path);
        return refused;
    }
    return WriteXmlGuide(store, favourites, hourBias, CurrentZoneSuffix(), path);
}

TFileResult RemoveFavouritesGuide(const TFolders& folders, const std::string& providerName)
{
    const std::string path = FavouritesGuidePath(folders, providerName);
    if (!IsPlainFileName(providerName)) return TFileResult::Failure(NotPlain(path));
    std::error_code ec;
    // Looks at the entry itself, not at a link's target, so a link whose target is gone still
    // counts as present and is removed.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return TFileResult::Success();
    // A folder or other special entry is left in place and still reported as success. When the
    // status itself failed, control goes on to remove, which supplies the error text.
    if (!ec && !fs::is_regular_file(status) && !fs::is_symlink(status)) return TFileResult::Success();
    if (!fs::remove(path, ec) && ec)
        return TFileResult::Failure("Unable to remove the file " + path + ": " + ec.message());
    return TFileResult::Success();
}
