// The provider data files of a folder and the names derived from them: what the Provider menu lists and loads.
#pragma once

#include <string>
#include <vector>

/// The folder's provider data files (extension, from the last dot on, exactly ".xml" or ".data"), as names in
/// the order the file system lists them. Folders are left out; a folder that cannot be read gives nothing.
std::vector<std::string> ListProviderFiles(const std::string& folder);
/// The favourites guide files of a folder (names ending in ".fav"), in listing order.
std::vector<std::string> ListFavouritesFiles(const std::string& folder);

/// "Digital+.xml" → "Digital+", "a.vdr.data" → "a.vdr": the name without its last extension.
std::string WithoutExtension(const std::string& name);
/// ".xml", ".data", ... from the last dot of the name; empty without a dot.
std::string ExtensionOf(const std::string& name);
/// The file name of a path, without its folder (either separator).
std::string FileNameOf(const std::string& path);
/// The provider of a favourites guide file: its name less the ending ".xml.fav" (its last 8 characters).
std::string FavouritesProvider(const std::string& name);
/// A provider name becomes a file name in the data folder: true when it holds no folder separator (either kind)
/// and no NUL, so the file stays in that folder.
bool IsPlainFileName(const std::string& name);
