// The stored view options.
#include "UViewState.h"

#include "USettingsFile.h"
#include "USettingsNames.h"

// Copies four stored switches into the caller's view. A missing key overwrites its field with the
// default given here, which equals TViewState's own initialiser.
void ReadViewOptions(const TSettingsFile& settings, TViewState& view)
{
    view.OnlyFav = settings.ReadBool(SECTION_MAIN, "OnlyFav", false);
    view.showyear = settings.ReadBool(SECTION_MAIN, "showyear", false);
    view.pastevents = settings.ReadBool(SECTION_MAIN, "pastevents", true);
    view.viewtimeleft = settings.ReadBool(SECTION_MAIN, "viewtimeleft", false);
}
