// Writes the seed corpora of the fuzz targets: MediaHighway and Digital+ payload streams cut out of tsgen
// recordings, Digital+ payload streams and single sections built field by field, and a few settings files.
// Usage: fuzz_seeds <seed folder> [--mhw <recording>...] [--dplus <recording>...]
#include "../tests/support/UDplusFixture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;
namespace fs = std::filesystem;

constexpr std::size_t PACKET = 188;
constexpr int PID_TITLES = 210;
constexpr int PID_SUMMARIES = 211;
constexpr int DPLUS_PIDS[] = {561, 564, 566};
/// The first payloads of each Digital+ PID: enough for every table, small enough for a seed.
constexpr std::size_t DPLUS_SEED_BYTES = 160 * 184;

bool WriteSeed(const fs::path& file, std::uint8_t selector, const TBytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

/// The payloads of each PID in stream order (packets with an adaptation field are skipped: tsgen writes none).
std::map<int, TBytes> PayloadsByPid(const fs::path& recording)
{
    std::ifstream in(recording, std::ios::binary);
    const TBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<int, TBytes> payloads;
    for (std::size_t at = 0; at + PACKET <= bytes.size(); at += PACKET) {
        if (bytes[at] != 0x47 || (bytes[at + 3] & 0x30) != 0x10) continue;
        const int pid = (bytes[at + 1] & 0x1F) << 8 | bytes[at + 2];
        payloads[pid].insert(payloads[pid].end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + PACKET));
    }
    return payloads;
}

TBytes Packed(const std::vector<TBytes>& sections, TPacking packing, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    return Pack(sections, packing, rng, seed % 3 == 0 ? 21 : 0);
}

std::vector<TBytes> ChannelPid()
{
    return {FillerSection(1), ChannelSection({.Names = {"Canal+", "Cine", "Deportes", ""}}), FillerSection(2),
            ThemeSection({{"CINE", {"ACCI\xD3N", "DRAMA"}}, {"DEPORTES", {"F\xDATBOL"}}, {"OTROS", {}}})};
}

std::vector<TBytes> EventPid()
{
    std::vector<TBytes> carousel;
    for (std::uint8_t s = 0; s < 4; ++s) {
        std::vector<TEvent> events;
        for (std::uint8_t e = 0; e < 3; ++e) {
            events.push_back({.Channel = static_cast<std::uint8_t>(e),
                              .HourBcd = static_cast<std::uint8_t>(0x10 + s),
                              .MinuteBcd = static_cast<std::uint8_t>(e * 0x15),
                              .Title = "Programa " + std::to_string(s * 3 + e),
                              .Theme = static_cast<std::uint8_t>(1 + e % 2),
                              .EventId = static_cast<std::uint16_t>(0x0100 + s * 3 + e)});
        }
        carousel.push_back(EventSection(s % 3, events));
    }
    std::vector<TBytes> passes;
    for (int pass = 0; pass < 3; ++pass)
        passes.insert(passes.end(), carousel.begin(), carousel.end());
    return passes;
}

std::vector<TBytes> SummaryPid()
{
    std::vector<TBytes> sections;
    for (int pass = 0; pass < 2; ++pass) {
        sections.push_back(SummarySection({.EventId = 0x0100, .First = "Uno", .More = {"Dos"}, .Last = "Tres"}));
        sections.push_back(SummarySection({.EventId = 0x0101, .First = "Una historia", .More = {"A", "B"}}));
        sections.push_back(FillerSection(3));
    }
    return sections;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: fuzz_seeds <seed folder> [--mhw <recording>...] [--dplus <recording>...]\n";
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* target : {"fuzz_mhw", "fuzz_dplus", "fuzz_settings"})
        fs::create_directories(root / target);
    bool ok = true;

    std::string kind;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--mhw" || argument == "--dplus") {
            kind = argument;
            continue;
        }
        auto payloads = PayloadsByPid(argument);
        const std::string name = fs::path(argument).stem().string();
        if (kind == "--mhw") {
            // Titles, then summaries; the harness hands every delivery to both entry points.
            TBytes stream = payloads[PID_TITLES];
            stream.insert(stream.end(), payloads[PID_SUMMARIES].begin(), payloads[PID_SUMMARIES].end());
            if (stream.empty()) {
                std::cerr << "fuzz_seeds: no MediaHighway payloads in " << argument << "\n";
                return 1;
            }
            for (const std::uint8_t selector : {0, 3, 200})
                ok = WriteSeed(root / "fuzz_mhw" / (name + "-" + std::to_string(selector)), selector, stream) && ok;
        } else if (kind == "--dplus") {
            for (const int pid : DPLUS_PIDS) {
                TBytes& stream = payloads[pid];
                if (stream.empty()) {
                    std::cerr << "fuzz_seeds: no payloads of PID " << pid << " in " << argument << "\n";
                    return 1;
                }
                stream.resize(std::min(stream.size(), DPLUS_SEED_BYTES));
                ok = WriteSeed(root / "fuzz_dplus" / (name + "-" + std::to_string(pid)), 4, stream) && ok;
            }
        } else {
            std::cerr << "fuzz_seeds: say --mhw or --dplus before " << argument << "\n";
            return 2;
        }
    }

    // Digital+: the three PIDs' streams in three packings, and single sections for the table decoders.
    const std::vector<std::pair<const char*, std::vector<TBytes>>> pids = {
        {"pid561", ChannelPid()}, {"pid564", EventPid()}, {"pid566", SummaryPid()}};
    const std::pair<const char*, TPacking> packings[] = {
        {"tight", TPacking::BackToBack}, {"loose", TPacking::OnePerUnit}, {"mixed", TPacking::Mixed}};
    std::uint32_t seed = 1;
    for (const auto& [pid, sections] : pids) {
        for (const auto& [packing, how] : packings) {
            ok = WriteSeed(root / "fuzz_dplus" / (std::string(pid) + "-" + packing),
                           static_cast<std::uint8_t>(seed % 5), Packed(sections, how, seed)) &&
                 ok;
            ++seed;
        }
        for (std::size_t s = 0; s < sections.size() && s < 2; ++s)
            ok = WriteSeed(root / "fuzz_dplus" / (std::string(pid) + "-section" + std::to_string(s)), 0, sections[s]) &&
                 ok;
    }

    // Settings files: the program's own sections, odd spacing, case, comments and line ends.
    const char* settings[] = {
        ("[Main]\r\nProvider=orbilista/Canal Demo.xml\r\ncardtype=0\r\n[prov1]\r\nName=Digital+\r\nFreq=10847\r\n"
         "SR=22000\r\nPol=1\r\nDiseqc=0\r\n"),
        "; comment\n[ MAIN ]\nprovider = x\n[prov1]\nfreq=0x2A5F\nPol=$1\n[prov1]\nName=second\n",
        "[Favourites]\r\n1=Canal+\r\n[prov2]\r\nName=Canal Demo\r\n=\r\n[\r\n]\r\nkey\r\n",
    };
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        std::ofstream out(root / "fuzz_settings" / ("settings-" + std::to_string(i)), std::ios::binary);
        out << settings[i];
        ok = static_cast<bool>(out) && ok;
    }
    if (!ok) std::cerr << "fuzz_seeds: a seed could not be written under " << root << "\n";
    return ok ? 0 : 1;
}
