// Argument reading and the ways of making a recording (MediaHighway or Digital+, from a description file or a
// demo guide); every file goes out through the atomic writer.
#include "UTsgenCommand.h"

#include "UAtomicFile.h"
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UMHWRecording.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// Turns a command line into one recording file and, if wanted, a description file. RunTsgen has
// ReadArguments fill a TArguments, then passes it to RunMHW or RunDplus according to the one guide
// source that was given. Both get a guide, build the whole recording in memory, hand it to
// WriteFiles and report on the output stream. A TUsageFault ends the run with USAGE before
// anything is built; later failures are reported where they occur and end in FAILED.
struct TArguments
{
    std::optional<std::string> DescriptionFile; ///< --mhw
    bool Demo = false;
    std::optional<std::string> DplusFile; ///< --dplus
    bool DemoDplus = false;
    // Stays empty without --date, because RunDplus treats a given date differently from today's.
    std::optional<TDateParts> Date;
    TRecordingOptions Recording;
    // Tells an explicit --passes from the default in Recording, which must not reach a Digital+
    // recording.
    bool PassesGiven = false;
    std::string Output;
    std::string Describe;
    bool Help = false;
};

// Thrown by ReadArguments and caught in RunTsgen, which adds the program name and the help hint,
// so Message is only the middle of the line.
struct TUsageFault
{
    std::string Message;
};

// ReadArguments checks --passes against the first limit only, and RunDplus copies the number
// without another check.
static_assert(TRecordingOptions::MAX_PASSES == TDplusRecordingOptions::MAX_PASSES, "--passes has one range");

// Takes plain decimal digits only: a sign, a space or a hex prefix gives nullopt, as does a value
// above max.
std::optional<std::uint64_t> ParseNumber(const std::string& text, std::uint64_t max)
{
    // Ten digits are enough for 4294967295, and even 9999999999 cannot overflow the 64-bit sum.
    // Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

// Reads left to right, so options may come in any order; the rules that span several options are
// checked after the loop.
TArguments ReadArguments(std::span<const std::string> arguments)
{
    TArguments result;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Reading goes on after --help, so a faulty argument further along still ends in a usage
        // fault.
        if (name == "--help" || name == "-h") {
            result.Help = true;
            continue;
        }
        // Flags are not entered in seen, so repeating one is harmless, unlike an option with a
        // value.
        if (name == "--demo" || name == "--demo-dplus") {
            (name == "--demo" ? result.Demo : result.DemoDplus) = true;
            continue;
        }
        static const char* const WITH_VALUE[] = {"--mhw",     "--dplus", "--date", "--passes",
                                                 "--packing", "--seed",  "-o",     "--describe"};
        // Checked before the value is looked for, so a misspelt last argument is reported as
        // unknown, not as lacking a value.
        if (std::find(std::begin(WITH_VALUE), std::end(WITH_VALUE), name) == std::end(WITH_VALUE))
            throw TUsageFault{"unknown argument '" + name + "'"};
        if (i + 1 >= arguments.size()) throw TUsageFault{name + " needs a value"};
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) throw TUsageFault{name + " is given twice"};
        seen.push_back(name);
        // Steps over the value so that the loop does not read it as a name. It is taken as it
        // stands, even if it begins with a dash.
        const std::string& value = arguments[++i];
        if (name == "--mhw") {
            result.DescriptionFile = value;
        } else if (name == "--dplus") {
            result.DplusFile = value;
        } else if (name == "--date") {
            result.Date = ParseIsoDate(value);
            if (!result.Date) throw TUsageFault{"--date '" + value + "' is not an existing yyyy-mm-dd date"};
        } else if (name == "--passes") {
            const auto passes = ParseNumber(value, TRecordingOptions::MAX_PASSES);
            // ParseNumber has only an upper limit, so zero has to be refused here.
            if (!passes || *passes == 0)
                throw TUsageFault{"--passes '" + value + "' is not 1 to " +
                                  std::to_string(TRecordingOptions::MAX_PASSES)};
            result.Recording.Passes = static_cast<int>(*passes);
            result.PassesGiven = true;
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
            // Only --describe is left at this point. A name added to WITH_VALUE without its own
            // branch would end up here too.
            result.Describe = value;
        }
    }
    // Returning before the checks below lets --help stand without a guide source or -o.
    if (result.Help) return result;
    // Counts the sources, not the arguments: --demo twice is one source, while --demo with --mhw
    // makes two and is refused.
    const std::array given = {result.Demo, result.DescriptionFile.has_value(), result.DemoDplus,
                              result.DplusFile.has_value()};
    if (std::ranges::count(given, true) != 1) {
        throw TUsageFault{"give either --mhw <file> or --demo, or for Digital+ either --dplus <file> or --demo-dplus"};
    }
    if (result.Output.empty()) throw TUsageFault{"-o <out.ts> is missing"};
    return result;
}

} // namespace

// The defaults quoted are plain text, so a change to them in the options types has to be repeated
// here.
std::string TsgenUsage()
{
    return "usage: tsgen --mhw <description file> [--date yyyy-mm-dd] [--passes N] [--packing tight|loose|mixed]\n"
           "             [--seed S] -o <out.ts>\n"
           "       tsgen --demo [--date yyyy-mm-dd] [--describe <out-description.txt>] [...] -o <out.ts>\n"
           "       tsgen --dplus <description file> [--date yyyy-mm-dd] [...] -o <out.ts>\n"
           "       tsgen --demo-dplus [--date yyyy-mm-dd] [--describe <out-description.txt>] [...] -o <out.ts>\n"
           "Writes a transport-stream recording of the MediaHighway carousel of a guide, for a scan on the date\n"
           "(default today): titles on PID 210, channels, themes and summaries on PID 211. --passes: carousel\n"
           "passes (default 3); --packing: sections back to back, one packet each, or both (default tight);\n"
           "--seed varies codes, stray bytes, packing and interleave. --demo writes the built-in \"Canal Demo\"\n"
           "guide for the week from the date; --describe also writes its description.\n"
           "--dplus writes the Digital+ carousel of a guide: channel and theme tables on PID 561, events on 564,\n"
           "summaries on 566 (default 4 passes). Its programmes carry their own dates; with --date, a programme\n"
           "outside the week of a scan on that date is refused. --demo-dplus writes the built-in \"Digital+\"\n"
           "guide for the week from the date (default today).\n";
}

namespace {

/// The recording, then the description when asked for; false after reporting a refused write.
bool WriteFiles(const TArguments& args, const std::string& bytes, const TGuideDescription& guide, std::ostream& err)
{
    // The recording goes first; if the description then fails, the recording is already in place
    // although the run returns FAILED.
    if (const TFileResult written = WriteFileAtomically(args.Output, bytes); !written.Ok) {
        err << "tsgen: " << written.Message << '\n';
        return false;
    }
    if (!args.Describe.empty()) {
        if (const TFileResult written = WriteFileAtomically(args.Describe, FormatGuideDescription(guide));
            !written.Ok) {
            err << "tsgen: " << written.Message << '\n';
            return false;
        }
    }
    return true;
}

// Reports a failed read itself, so a caller that gets nullopt only has to return its exit code.
std::optional<TGuideDescription> ReadDescription(const std::string& file, std::ostream& err)
{
    TDescriptionResult read = ReadGuideDescription(file);
    if (!read.Ok) {
        err << "tsgen: " << read.Message << '\n';
        return std::nullopt;
    }
    // Guide is a member of a local, which a return does not move by itself; without std::move it
    // would be copied.
    return std::move(read.Guide);
}

// The date serves twice: as the start of the demo guide and as the scan date of the recording.
int RunMHW(const TArguments& args, const TDateParts& date, std::ostream& out, std::ostream& err)
{
    // DescriptionFile may be dereferenced when Demo is false, since ReadArguments let exactly one
    // source through and RunTsgen sends only these two here.
    std::optional<TGuideDescription> guide =
        args.Demo ? BuildDemoGuide(date) : ReadDescription(*args.DescriptionFile, err);
    if (!guide) return TTsgenExit::FAILED;
    const TRecordingResult recording = BuildMHWRecording(*guide, date, args.Recording);
    if (!recording.Ok) {
        // A demo guide has no file to name, so the prefix is left out for it.
        err << "tsgen: " << (args.Demo ? "" : *args.DescriptionFile + ": ") << recording.Message << '\n';
        return TTsgenExit::FAILED;
    }
    if (!WriteFiles(args, recording.Bytes, *guide, err)) return TTsgenExit::FAILED;
    // Bytes are turned into packets by dividing by 188: 18800 bytes are reported as 100 packets.
    out << "tsgen: wrote " << args.Output << ": " << recording.Bytes.size() / TTsFormat::PACKET_SIZE << " packets, "
        << args.Recording.Passes << " passes of " << recording.Titles << " titles and " << recording.Summaries
        << " summaries for a scan on " << FormatIsoDate(date) << '\n';
    return TTsgenExit::OK;
}

// Gets today instead of a settled date, because whether --date was given changes both the scan
// date and the report.
int RunDplus(const TArguments& args, const TDateParts& today, std::ostream& out, std::ostream& err)
{
    const TDateParts firstDay = args.Date.value_or(today);
    std::optional<TGuideDescription> guide =
        args.DemoDplus ? BuildDplusDemoGuide(firstDay) : ReadDescription(*args.DplusFile, err);
    if (!guide) return TTsgenExit::FAILED;
    TDplusRecordingOptions options;
    // Copied only when given, so that the default of TDplusRecordingOptions stands otherwise; the
    // usage text gives 4 there against 3 for MediaHighway.
    if (args.PassesGiven) options.Passes = args.Recording.Passes;
    options.Packing = args.Recording.Packing;
    options.Seed = args.Recording.Seed;
    // For the demo guide the date has already chosen the week through firstDay, so ScanDate keeps
    // its default.
    if (args.DplusFile) options.ScanDate = args.Date;
    const TDplusRecordingResult recording = BuildDplusRecording(*guide, options);
    if (!recording.Ok) {
        err << "tsgen: " << (args.DemoDplus ? "" : *args.DplusFile + ": ") << recording.Message << '\n';
        return TTsgenExit::FAILED;
    }
    if (!WriteFiles(args, recording.Bytes, *guide, err)) return TTsgenExit::FAILED;
    out << "tsgen: wrote " << args.Output << ": " << recording.Bytes.size() / TTsFormat::PACKET_SIZE << " packets, "
        << options.Passes << " passes of " << recording.Pass.EventRecords << " events in "
        << recording.Pass.EventSections << " sections and " << recording.Pass.SummarySections << " summaries";
    // A description file without --date gets neither ending, as no day played a part in its
    // recording.
    if (args.DemoDplus)
        out << " for the week from " << FormatIsoDate(firstDay);
    else if (args.Date)
        out << " for a scan on " << FormatIsoDate(*args.Date);
    out << '\n';
    return TTsgenExit::OK;
}

} // namespace

int RunTsgen(std::span<const std::string> arguments, const IClock& clock, std::ostream& out, std::ostream& err)
{
    TArguments args;
    // Only usage faults are caught; any other exception passes on to the caller.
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
    // Read once, so the whole run works with the same day even if midnight passes.
    const TDateParts today = DecodeDate(clock.Now());
    // Exactly one source is set by now, so if neither of these is, the source is a Digital+ one.
    if (args.Demo || args.DescriptionFile) return RunMHW(args, args.Date.value_or(today), out, err);
    return RunDplus(args, today, out, err);
}
