// Folder listing for the Provider menu; names keep their bytes as the file system gives them.
#include "UProviderFiles.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

template <class TKeep> std::vector<std::string> ListFiles(const std::string& folder, TKeep keep)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes an unreadable folder an empty list instead of an exception.
    fs::directory_iterator entries(folder, ec);
    if (ec) return names;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        // An error in mid-listing ends the loop; the names found so far are returned.
        if (ec) break;
        // Kept apart from ec so that a failed type query does not end the listing; is_directory is
        // then false and the name is still offered to keep.
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (keep(name)) names.push_back(name);
    }
    return names;
}

bool EndsWith(const std::string& text, const std::string& ending)
{
    // The size test must come first, or the unsigned subtraction would wrap for a short text.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

std::vector<std::string> ListProviderFiles(const std::string& folder)
{
    return ListFiles(folder, [](const std::string& name) {
        // Only the last extension counts, so "Sport.xml.fav" is not listed here.
        const std::string extension = ExtensionOf(name);
        return extension == ".xml" || extension == ".data";
    });
}

std::vector<std::string> ListFavouritesFiles(const std::string& folder)
{
    return ListFiles(folder, [](const std::string& name) { return EndsWith(name, ".fav"); });
}

std::string ExtensionOf(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string WithoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileNameOf(const std::string& path)
{
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string FavouritesProvider(const std::string& name)
{
    // Cuts by length alone: "Sport.xml.fav" has 13 characters and keeps 5, while 8 or fewer give
    // an empty name.
    return name.size() > 8 ? name.substr(0, name.size() - 8) : std::string();
}

bool IsPlainFileName(const std::string& name)
{
    // The explicit length keeps the NUL in the search set.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}
