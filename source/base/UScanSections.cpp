// One lookup and one wording for the scan and the grabber, so both name a missing section the same way.
#include "UScanSections.h"

#include "USettingsFile.h"
#include "USettingsNames.h"

#include <utility>

std::string ScanProviderName(const TSettingsFile& settings, int section, std::string& problem)
{
    const std::string sectionName = ScanSection(section);
    std::string name = settings.ReadString(sectionName, "Name", "");
    if (std::string readProblem = settings.LastReadProblem(); !readProblem.empty()) {
        problem = std::move(readProblem);
        return {};
    }
    if (name.empty()) {
        problem = "No scan section " + std::to_string(section) + " (no \"Name\" in [" + sectionName + "] of " +
                  settings.Path().string() + ")";
    }
    return name;
}
