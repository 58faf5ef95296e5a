// Argument reading and the two ways of making a recording; every file goes out through the atomic writer.
#include "UTsgenCommand.h"

#include "UAtomicFile.h"
#include "UDemoGuide.h"
#include "UMHWRecording.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

struct TArguments
{
    std::optional<std::string> DescriptionFile;
    bool Demo = false;
    std::optional<TDateParts> Date;
    TRecordingOptions Recording;
    std::string Output;
    std::string Describe;
    bool Help = false;
};

struct TUsageFault
{
    std::string Message;
};

std::optional<std::uint64_t> ParseNumber(const std::string& text, std::uint64_t max)
{
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

TArguments ReadArguments(std::span<const std::string> arguments)
{
    TArguments result;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            result.Help = true;
            continue;
        }
        if (name == "--demo") {
            result.Demo = true;
            continue;
        }
        static const char* const WITH_VALUE[] = {"--mhw",  "--date", "--passes",  "--packing",
                                                 "--seed", "-o",     "--describe"};
        if (std::find(std::begin(WITH_VALUE), std::end(WITH_VALUE), name) == std::end(WITH_VALUE))
            throw TUsageFault{"unknown argument '" + name + "'"};
        if (i + 1 >= arguments.size()) throw TUsageFault{name + " needs a value"};
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) throw TUsageFault{name + " is given twice"};
        seen.push_back(name);
        const std::string& value = arguments[++i];
        if (name == "--mhw") {
            result.DescriptionFile = value;
        } else if (name == "--date") {
            result.Date = ParseIsoDate(value);
            if (!result.Date) throw TUsageFault{"--date '" + value + "' is not an existing yyyy-mm-dd date"};
        } else if (name == "--passes") {
            const auto passes = ParseNumber(value, TRecordingOptions::MAX_PASSES);
            if (!passes || *passes == 0)
                throw TUsageFault{"--passes '" + value + "' is not 1 to " +
                                  std::to_string(TRecordingOptions::MAX_PASSES)};
            result.Recording.Passes = static_cast<int>(*passes);
        } else if (name == "--packing") {
            if (value == "tight")
                result.Recording.Packing = TPacking::Tight;
            else if (value == "loose")
                result.Recording.Packing = TPacking::Loose;
            else if (value == "mixed")
                result.Recording.Packing = TPacking::Mixed;
            else
                throw TUsageFault{"--packing '" + value + "' is not tight, loose or mixed"};
        } else if (name == "--seed") {
            const auto seed = ParseNumber(value, 0xFFFFFFFF);
            if (!seed) throw TUsageFault{"--seed '" + value + "' is not a number from 0 to 4294967295"};
            result.Recording.Seed = static_cast<std::uint32_t>(*seed);
        } else if (name == "-o") {
            result.Output = value;
        } else {
            result.Describe = value;
        }
    }
    if (result.Help) return result;
    if (result.Demo == result.DescriptionFile.has_value()) throw TUsageFault{"give either --mhw <file> or --demo"};
    if (result.Output.empty()) throw TUsageFault{"-o <out.ts> is missing"};
    return result;
}

} // namespace

std::string TsgenUsage()
{
    return "usage: tsgen --mhw <description file> [--date yyyy-mm-dd] [--passes N] [--packing tight|loose|mixed]\n"
           "             [--seed S] -o <out.ts>\n"
           "       tsgen --demo [--date yyyy-mm-dd] [--describe <out-description.txt>] [...] -o <out.ts>\n"
           "Writes a transport-stream recording of the MediaHighway carousel of a guide, for a scan on the date\n"
           "(default today): titles on PID 210, channels, themes and summaries on PID 211. --passes: carousel\n"
           "passes (default 3); --packing: sections back to back, one packet each, or both (default tight);\n"
           "--seed varies codes, stray bytes, packing and interleave. --demo writes the built-in \"Canal Demo\"\n"
           "guide for the week from the date; --describe also writes its description.\n";
}

int RunTsgen(std::span<const std::string> arguments, const IClock& clock, std::ostream& out, std::ostream& err)
{
    TArguments args;
    try {
        args = ReadArguments(arguments);
    } catch (const TUsageFault& fault) {
        err << "tsgen: " << fault.Message << " (tsgen --help shows the usage)\n";
        return TTsgenExit::USAGE;
    }
    if (args.Help) {
        out << TsgenUsage();
        return TTsgenExit::OK;
    }

    const TDateParts date = args.Date ? *args.Date : DecodeDate(clock.Now());
    TGuideDescription guide;
    if (args.Demo) {
        guide = BuildDemoGuide(date);
    } else {
        TDescriptionResult read = ReadGuideDescription(*args.DescriptionFile);
        if (!read.Ok) {
            err << "tsgen: " << read.Message << '\n';
            return TTsgenExit::FAILED;
        }
        guide = std::move(read.Guide);
    }

    const TRecordingResult recording = BuildMHWRecording(guide, date, args.Recording);
    if (!recording.Ok) {
        err << "tsgen: " << (args.Demo ? "" : *args.DescriptionFile + ": ") << recording.Message << '\n';
        return TTsgenExit::FAILED;
    }
    if (const TFileResult written = WriteFileAtomically(args.Output, recording.Bytes); !written.Ok) {
        err << "tsgen: " << written.Message << '\n';
        return TTsgenExit::FAILED;
    }
    if (!args.Describe.empty()) {
        if (const TFileResult written = WriteFileAtomically(args.Describe, FormatGuideDescription(guide));
            !written.Ok) {
            err << "tsgen: " << written.Message << '\n';
            return TTsgenExit::FAILED;
        }
    }
    out << "tsgen: wrote " << args.Output << ": " << recording.Bytes.size() / TTsFormat::PACKET_SIZE << " packets, "
        << args.Recording.Passes << " passes of " << recording.Titles << " titles and " << recording.Summaries
        << " summaries for a scan on " << FormatIsoDate(date) << '\n';
    return TTsgenExit::OK;
}
