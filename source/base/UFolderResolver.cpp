// The folder rule: a given folder, the portable program folder, or the per-user folders; and a per-user first start.
#include "UFolderResolver.h"

#include "UAtomicFile.h"
#include "UInstallLayout.h"
#include "URegularFile.h"

#include <cstdlib>
#include <ostream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

/// Far above any settings file; the default ones are a few kilobytes.
constexpr std::size_t MAX_DEFAULT_SETTINGS_BYTES = std::size_t{4} * 1024 * 1024;

bool MayWrite(const std::string& folder)
{
#ifdef _WIN32
    return _access(folder.c_str(), 2) == 0;
#else
    return access(folder.c_str(), W_OK) == 0;
#endif
}

// Looks at the entry itself without following a link, so a dangling link counts as held. An entry
// whose status cannot be read counts as absent.
bool Holds(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / std::string(name), ec));
}

/// The variable when it is set to an absolute path, else nothing.
std::optional<fs::path> AbsoluteVariable(const TEnvironmentLookup& environment, const std::string& name)
{
    const std::optional<std::string> value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    const fs::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path.lexically_normal();
}

/// $XDG_..._HOME/orbilista, or $HOME/<fallback>/orbilista; nothing without either.
std::optional<fs::path> UserFolder(const TEnvironmentLookup& environment, const std::string& variable,
                                   const fs::path& fallback)
{
    // An empty or relative value of the variable counts as unset and leads on to HOME, which must
    // be absolute too.
    if (const auto base = AbsoluteVariable(environment, variable)) return *base / "orbilista";
    if (const auto home = AbsoluteVariable(environment, "HOME")) return *home / fallback / "orbilista";
    return std::nullopt;
}

/// Creates the folder and every missing folder above it, each new one for its owner only.
bool CreateFolderTree(const fs::path& folder, std::error_code& ec)
{
    // An existing folder ends the recursion and keeps its permissions. With only /home/u present,
    // /home/u/.config/orbilista first makes .config, then orbilista.
    if (fs::is_directory(folder, ec)) return true;
    const fs::path parent = folder.parent_path();
    // A root is its own parent and a single relative name has an empty one; without both checks
    // the recursion would not end.
    if (!parent.empty() && parent != folder && !CreateFolderTree(parent, ec)) return false;
    // The call returns false without an error when the folder has appeared in the meantime, so
    // only a folder made here has its permissions changed.
    if (fs::create_directory(folder, ec)) {
        fs::permissions(folder, fs::perms::owner_all, ec);
        // A file system that refuses the permissions does not make the new folder a failure.
        ec.clear();
    }
    if (ec) return false;
    // A file in the folder's place is no folder: the message says so rather than a later write.
    if (fs::is_directory(folder, ec)) return true;
    // An ordinary file here gives false without an error code, and PrepareFolders builds its
    // message from the code.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return false;
}

} // namespace

TEnvironmentLookup ProcessEnvironment()
{
    return [](const std::string& name) -> std::optional<std::string> {
        // Read once per call on the main thread before any other thread runs; nothing here sets the environment.
        const char* value = std::getenv(name.c_str()); // NOLINT(concurrency-mt-unsafe)
        // An unset variable gives nothing, while one set to nothing gives an empty string; the
        // callers here treat both alike.
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::string ProgramFolderOf(const std::string& folder)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (ec) return TFolders(folder).Program();
    // Links are resolved in the part of the path that exists and the rest is kept, so a folder
    // that is yet to be created can be named too.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return TFolders(ec ? absolute.string() : resolved.string()).Program();
}

// The first rule that applies wins: the given folder, the environment variable, the executable's
// folder, the per-user folders. Only the last can end in a Problem.
TFolderChoice ChooseFolders(const std::string& givenFolder, const std::string& executableFolder,
                            const TEnvironmentLookup& environment)
{
    TFolderChoice choice;
    std::string given = givenFolder;
    if (given.empty()) given = environment(std::string(HOME_VARIABLE)).value_or("");
    if (!given.empty()) {
        // A given folder is taken without checking that it exists or may be written to. For
        // /srv/tv the settings folder is /srv/tv/ and the data folder /srv/tv/orbilista.
        const TFolders folders(ProgramFolderOf(given));
        choice.Layout = TFolderLayout::Given;
        choice.Settings = folders.Program();
        choice.Data = folders.Data();
        return choice;
    }
    const TFolders executable(executableFolder);
    const fs::path programFolder(executable.Program());
    // Both conditions count: a program folder that holds the settings file but is read-only for
    // this user leads to the per-user folders. The layout keeps its default, Portable.
    if ((Holds(programFolder, "Orbilista.ini") || Holds(programFolder, PORTABLE_MARKER)) &&
        MayWrite(executable.Program())) {
        choice.Settings = executable.Program();
        choice.Data = executable.Data();
        return choice;
    }
    choice.Layout = TFolderLayout::PerUser;
    const auto settings = UserFolder(environment, "XDG_CONFIG_HOME", ".config");
    const auto data = UserFolder(environment, "XDG_DATA_HOME", fs::path(".local") / "share");
    // One missing folder is enough to refuse, so the settings and data folders are set together or
    // not at all. With HOME unset and only XDG_CONFIG_HOME absolute, the message speaks of the
    // guides and XDG_DATA_HOME; with neither usable it speaks of the settings.
    if (!settings || !data) {
        choice.Problem = std::string("No folder for the ") + (settings ? "guides" : "settings") +
                         ": HOME is not set and " + (settings ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME") +
                         " is not an absolute path; name a folder with --folder DIR or " + std::string(HOME_VARIABLE);
        return choice;
    }
    // Passing through TFolders adds the trailing separator that the settings folder must have; the
    // data folder goes without one.
    choice.Settings = TFolders(settings->string()).Program();
    choice.Data = data->string();
    return choice;
}

fs::path ShareFolderOf(const std::string& executableFolder)
{
    // The path is worked out as text only, so the folder need not exist.
    return (fs::path(executableFolder) / SHARE_FROM_PROGRAM).lexically_normal();
}

std::vector<std::string> PrepareFolders(const TFolderChoice& choice, const fs::path& shareFolder)
{
    std::vector<std::string> problems;
    if (!choice.Ok() || choice.Layout != TFolderLayout::PerUser) return problems;
    // The trailing separator goes first, so that parent_path in CreateFolderTree gives the folder
    // above and not the same folder again.
    const fs::path settings(FolderText(choice.Settings));
    std::error_code ec;
    // The second folder is tried even when the first fails, so one start reports both problems.
    for (const fs::path& folder : {settings, fs::path(choice.Data)}) {
        if (!CreateFolderTree(folder, ec))
            problems.push_back("Unable to create the folder " + folder.string() + ": " + ec.message());
    }
    if (!problems.empty()) return problems;
    for (const std::string_view name : DEFAULT_SETTINGS_FILES) {
        const fs::path target = settings / std::string(name);
        // Any entry of that name, even a dangling link, counts as the user's own and is left
        // alone.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        const fs::path source = shareFolder / std::string(name);
        const TFileRead read = ReadRegularFile(source, MAX_DEFAULT_SETTINGS_BYTES);
        if (!read.Ok()) {
            // A default file that cannot be read does not keep the next one from being copied.
            problems.push_back("No default settings to start from: " + read.Message);
            continue;
        }
        if (const TFileResult written = WriteFileAtomically(target, read.Bytes); !written.Ok)
            problems.push_back(written.Message);
    }
    return problems;
}

void PrepareFoldersSaying(const TFolderChoice& choice, const std::string& executableFolder, std::string_view program,
                          std::ostream& err)
{
    for (const std::string& problem : PrepareFolders(choice, ShareFolderOf(executableFolder)))
        err << program << ": " << problem << "\n";
}

std::string_view LayoutName(TFolderLayout layout)
{
    switch (layout) {
    case TFolderLayout::Given:
        return "given";
    case TFolderLayout::Portable:
        return "portable";
    case TFolderLayout::PerUser:
        return "per-user";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new layout is not handled above.
    return "portable";
}

std::string FolderHelpLines(const TFolderChoice& choice)
{
    if (!choice.Ok()) return "Settings: none (" + choice.Problem + ")\n";
    return "Settings: " + FolderText(choice.Settings) + " (" + std::string(LayoutName(choice.Layout)) + ")\n" +
           "Guides: " + choice.Data + "\n";
}
