// Writes the seed corpora of the fuzz targets: MediaHighway and Digital+ payload streams cut out of tsgen
// recordings, Digital+ payload streams and single sections built field by field, a few settings files, and from
// the recordings decoded here the stores the finalisation starts from and the guide and data files written after it.
// Usage: fuzz_seeds <seed folder> [--mhw <recording>...] [--dplus <recording>...]
#include "../tests/support/UDplusFixture.h"
#include "UEpgStore.h"
#include "UFuzzRawGuide.h"
#include "UGetDplusEPG.h"
#include "UGetMHWEPG.h"
#include "UGuideFinalisation.h"
#include "UVdrDataExport.h"
#include "UXmlGuideWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;
namespace fs = std::filesystem;

constexpr std::size_t PACKET = 188;
constexpr std::size_t PAYLOAD = 184;
constexpr int PID_TITLES = 210;
constexpr int PID_SUMMARIES = 211;
constexpr int DPLUS_PIDS[] = {561, 564, 566};
/// The first payloads of each Digital+ PID: enough for every table, small enough for a seed.
constexpr std::size_t DPLUS_SEED_BYTES = 160 * 184;
/// Programmes and summaries of a decoded store kept in a finalisation seed, channels in a guide file seed.
constexpr std::size_t RAW_GUIDE_RECORDS = 300;
constexpr std::size_t GUIDE_SEED_CHANNELS = 3;
constexpr std::size_t GUIDE_SEED_BYTES = 65536; // run.sh's -max_len
/// The guide harness's first byte for hour bias 0.
constexpr std::uint8_t GUIDE_NO_BIAS = 3;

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

bool WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

/// A decoded recording's seeds for the two store harnesses: the store as the decoders left it, with the hour
/// bias 0 and +2 and (for MediaHighway) the provider whose small hours keep their day code, then, finalised,
/// the guide file of its first channels.
bool WriteStoreSeeds(const fs::path& root, const std::string& name, TEpgStore& store)
{
    bool ok = true;
    for (const int bias : {0, 2}) {
        // The outputs harness reads the same raw guides.
        for (const char* target : {"fuzz_finalise", "fuzz_outputs"})
            ok = WriteText(root / target / (name + "-bias" + std::to_string(bias)),
                           FuzzRawGuide::Encode(store, bias, RAW_GUIDE_RECORDS)) &&
                 ok;
    }
    if (!store.DigitalPlusMode) {
        const std::string provider = store.ProviderName;
        store.ProviderName = "SkyItalia";
        ok = WriteText(root / "fuzz_finalise" / (name + "-skyitalia"),
                       FuzzRawGuide::Encode(store, 0, RAW_GUIDE_RECORDS)) &&
             ok;
        store.ProviderName = provider;
    }
    FinaliseGuide(store, 0);
    // The first channels, fewer when the file would be longer than the fuzzer's longest input.
    auto channels = AllStoreChannels(store);
    channels.resize(std::min(channels.size(), GUIDE_SEED_CHANNELS));
    std::string guide = BuildXmlGuide(store, channels, 0, " +0100");
    while (guide.size() >= GUIDE_SEED_BYTES && channels.size() > 1) {
        channels.pop_back();
        guide = BuildXmlGuide(store, channels, 0, " +0100");
    }
    ok = WriteText(root / "fuzz_xml_guide" / name, static_cast<char>(GUIDE_NO_BIAS) + guide) && ok;
    // The same channels as data files of both variants (the data harness picks its bias the same way).
    ok = WriteText(root / "fuzz_vdr_data" / (name + "-vdr"),
                   static_cast<char>(GUIDE_NO_BIAS) + ComposeVdrData(store, channels, TVdrVariant::Vdr)) &&
         ok;
    ok = WriteText(root / "fuzz_vdr_data" / (name + "-mv"),
                   static_cast<char>(GUIDE_NO_BIAS) + ComposeVdrData(store, channels, TVdrVariant::Mv)) &&
         ok;
    return ok;
}

bool WriteMhwStoreSeeds(const fs::path& root, const std::string& name, const TBytes& titles, const TBytes& summaries)
{
    auto store = std::make_unique<TEpgStore>();
    store->ScanStart = 45721.5; // 2025-03-05, the recordings' scan day
    store->ProviderName = "Canal Demo";
    TMHWDecoder decoder(*store);
    // Whole payloads, as the capture library hands them over.
    for (std::size_t at = 0; at + PAYLOAD <= titles.size(); at += PAYLOAD)
        decoder.OnTitleData(titles.data() + at, static_cast<std::int32_t>(PAYLOAD));
    for (std::size_t at = 0; at + PAYLOAD <= summaries.size(); at += PAYLOAD)
        decoder.OnSummaryData(summaries.data() + at, static_cast<std::int32_t>(PAYLOAD));
    return WriteStoreSeeds(root, name, *store);
}

bool WriteDplusStoreSeeds(const fs::path& root, const std::string& name, std::map<int, TBytes>& payloads)
{
    auto store = std::make_unique<TEpgStore>();
    store->ScanStart = 45721.5;
    store->ProviderName = "Digital+";
    store->DigitalPlusMode = true;
    TDplusDecoder decoder(*store);
    const std::pair<int, std::span<const std::uint8_t>> phases[] = {{561, TDplusDecoder::CHANNEL_TABLE_IDS},
                                                                    {564, TDplusDecoder::EVENT_TABLE_IDS},
                                                                    {566, TDplusDecoder::SUMMARY_TABLE_IDS}};
    for (const auto& [pid, tableIds] : phases) {
        const TBytes& stream = payloads[pid];
        decoder.SetUpSectionFilter(tableIds);
        for (std::size_t at = 0; at + PAYLOAD <= stream.size(); at += PAYLOAD)
            decoder.OnData(stream.data() + at, static_cast<std::int32_t>(PAYLOAD));
        decoder.ReleaseSectionFilter();
    }
    return WriteStoreSeeds(root, name, *store);
}

/// A guide file with what the writer never writes: a programme without stop, ids in another letter case, a
/// channel declared after its programme, a description over three lines, a missing channel attribute.
std::string HandWrittenGuide()
{
    return "\x03<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<tv>\r\n"
           "<channel id=\"uno\">\r\n<display-name>Canal &uno</display-name>\r\n</channel>\r\n"
           "<channel id=\"dos\">\r\n<display-name> Dos </display-name>\r\n</channel>\r\n"
           "<programme start=\"20250305200000 +0100\" channel=\"UNO\" ppv=\"-1\">\r\n<title>Sin fin</title>\r\n"
           "<desc>Una\r\n  dos\r\ntres</desc>\r\n</programme>\r\n"
           "<programme channel=\"dos\" start=\"20250305203000\" stop=\"20250305200000\" id=\"+7\">\r\n"
           "<category>Cine</category>\r\n<title>A>B</title>\r\n<desc>x</desc>\r\n</programme>\r\n"
           "<programme channel=\"tres\" start=\"20250306000000\">\r\n<title>Nadie</title>\r\n</programme>\r\n"
           "<programme start=\"20250306010000\" stop=\"20250306013000\">\r\n</programme>\r\n"
           "<channel id=\"tres\">\r\n<display-name>Tres</display-name>\r\n</channel>\r\n"
           "<programme channel=\"tres\" start=\"20250306020000\" stop=\"20250306020000\">\r\n"
           "<title>Cero</title>\r\n</programme>\r\n"
           "<programme channel=\"uno\" start=\"20250306030000\">\r\n<title>Fin</title>\r\n</programme>\r\n"
           "</tv>\r\n";
}

/// A data file of a recorder's layout: channel ids, event lines with table and version, component, genre and
/// rating lines, two blocks of one channel, a block without "c", and an MV block; bias +1.
std::string HandWrittenData()
{
    return "\x04C S19.2E-1-1089-12003 Das  Erste HD\r\n"
           "E 4711 1104609600 5400 4E 1F\r\nT Tatort\r\nS Krimi\r\nD Ein Fall.|Zweite Zeile\r\n"
           "G 10\r\nR 12\r\nX 2 03 deu stereo\r\nV 1104609600\r\ne\r\nc\r\n"
           "C 7 das erste hd\r\nE\r\nT Nacht\r\nX -3600\r\nL 119\r\nD ohne Thema\r\nS Sp\xE4t\r\ne\r\nc\r\n"
           "C 8 Otro\nE 1 0 119 0\nT x\nC 9 Nunca\nE\n";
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
    for (const char* target : {"fuzz_mhw", "fuzz_dplus", "fuzz_settings", "fuzz_finalise", "fuzz_xml_guide",
                               "fuzz_vdr_data", "fuzz_outputs"})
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
            ok = WriteMhwStoreSeeds(root, name, payloads[PID_TITLES], payloads[PID_SUMMARIES]) && ok;
        } else if (kind == "--dplus") {
            ok = WriteDplusStoreSeeds(root, name, payloads) && ok;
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
    ok = WriteText(root / "fuzz_xml_guide" / "hand-written", HandWrittenGuide()) && ok;
    ok = WriteText(root / "fuzz_vdr_data" / "hand-written", HandWrittenData()) && ok;

    if (!ok) std::cerr << "fuzz_seeds: a seed could not be written under " << root << "\n";
    return ok ? 0 : 1;
}
