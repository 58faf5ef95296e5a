// A tiny program for the launch tests: writes its working folder and then each argument, one per line, to the
// file named by ORBILISTA_RECORD_FILE. It writes a temporary beside it and renames it, so a reader polling for
// the file sees it whole or not at all.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const char* target = std::getenv("ORBILISTA_RECORD_FILE");
    if (target == nullptr || *target == '\0') return 2;
    const std::string temporary = std::string(target) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
        if (!out.flush()) return 1;
    }
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 1;
}
