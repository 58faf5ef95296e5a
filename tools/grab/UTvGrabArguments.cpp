// Parsing the grabber's command line and the texts of its informational options.
#include "UTvGrabArguments.h"

#include <charconv>
#include <string_view>

namespace {

// Turns the argument list into TTvGrabOptions and supplies the fixed texts that RunTvGrab prints.
// ParseTvGrabArguments walks the list once, splits "--name=value", looks the name up in ACTIONS
// and then among the remaining options. The first error ends it with a message and no options. Its
// helpers share the loop index, so fetching a separate value also steps over that argument.
bool ParseNumber(std::string_view text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so "7x" yields 7 but is rejected
    // because the end was not reached. "-3" is accepted, "+3" is not.
    return !text.empty() && ec == std::errc() && at == end;
}

struct TActionName
{
    std::string_view Option;
    TTvGrabAction Action;
};

// A plain grab has no entry, because it is what remains when none of these is given.
constexpr TActionName ACTIONS[] = {
    {"--help", TTvGrabAction::Help},
    {"--version", TTvGrabAction::Version},
    {"--description", TTvGrabAction::Description},
    {"--capabilities", TTvGrabAction::Capabilities},
    {"--preferredmethod", TTvGrabAction::PreferredMethod},
    {"--configure", TTvGrabAction::Configure},
};

} // namespace

std::string TvGrabUsage()
{
    return "usage: tv_grab_zz_orbilista [--config-file FILE] [--days N] [--offset N] [--output FILE] [--quiet] "
           "[--scan]\n"
           "       tv_grab_zz_orbilista --configure [--config-file FILE]\n"
           "       tv_grab_zz_orbilista --help | --version | --description | --capabilities | --preferredmethod\n"
           "\n"
           "Serves the satellite guide the last Orbilista scan wrote as XMLTV, limited to the programmes that start\n"
           "in the N days from local midnight of today plus the offset. --scan (or scan=1 in the configuration)\n"
           "scans first; without a guide it scans anyway. The configuration file (default\n"
           "~/.xmltv/tv_grab_zz_orbilista.conf) names the program folder and the scan section.\n";
}

std::string TvGrabDescription()
{
    return "Satellite EPG grabbed by Orbilista (MediaHighway and Digital+)";
}

std::string TvGrabCapabilities()
{
    // "preferredmethod" promises an answer to --preferredmethod, which RunTvGrab gives, so the two
    // must stay in step.
    return "baseline\nmanualconfig\npreferredmethod\n";
}

std::optional<TTvGrabOptions> ParseTvGrabArguments(const std::vector<std::string>& arguments, std::string& error)
{
    TTvGrabOptions options;
    bool haveAction = false;
    // Returns nullopt so that "return fail(...)" sets the message and ends the parse in one
    // statement.
    const auto fail = [&error](std::string message) {
        error = "tv_grab_zz_orbilista: " + std::move(message);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string> inlineValue;
        // Splits at the first "=" only: "--output=a=b" gives the name "--output" and the value
        // "a=b". "--output=" gives a value that is present but empty, which is refused later.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        // The value of an option that takes one: after "=" or the next argument.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            // The next argument is taken even when it starts with a dash, which is what lets
            // "--offset -1" work. It also means "--days --quiet" fails on "--quiet" as a number.
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        const auto number = [&](int& target, int low, int high) {
            // target is written before its range is checked, so it may hold a refused value;
            // callers must fail when this returns false.
            const auto text = value();
            return text && ParseNumber(*text, target) && target >= low && target <= high;
        };

        bool known = false;
        for (const auto& [option, action] : ACTIONS) {
            if (name != option) continue;
            known = true;
            if (inlineValue) return fail(std::string(option) + " takes no value");
            // Repeating the same action is accepted, two different ones are not. haveAction is
            // needed because Action holds a value even before an option sets it.
            if (haveAction && options.Action != action)
                return fail("only one of --help, --version, --description, "
                            "--capabilities, --preferredmethod, --configure");
            options.Action = action;
            haveAction = true;
        }
        if (known) continue;

        if (name == "--quiet" || name == "--scan") {
            if (inlineValue) return fail(std::string(name) + " takes no value");
            (name == "--quiet" ? options.Quiet : options.Scan) = true;
        } else if (name == "--days") {
            // Parsed into a local, so options.Days is set only once the number is known to be in
            // range.
            int days = 0;
            if (!number(days, 1, TV_GRAB_MAX_DAYS))
                return fail("--days takes a number of days, 1 to " + std::to_string(TV_GRAB_MAX_DAYS));
            options.Days = days;
        } else if (name == "--offset") {
            if (!number(options.Offset, -TV_GRAB_MAX_DAYS, TV_GRAB_MAX_DAYS))
                return fail("--offset takes a number of days from today, -" + std::to_string(TV_GRAB_MAX_DAYS) +
                            " to " + std::to_string(TV_GRAB_MAX_DAYS));
        } else if (name == "--config-file" || name == "--output") {
            const auto text = value();
            if (!text || text->empty()) return fail(std::string(name) + " takes a file name");
            (name == "--output" ? options.Output : options.ConfigFile) = *text;
        } else {
            // Arguments without dashes end up here too. The whole argument is quoted, including
            // any "=value" part cut from name.
            return fail("unknown option " + arguments[i] + " (--help lists the options)");
        }
    }
    return options;
}
