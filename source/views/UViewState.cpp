// The stored view options.
#include "UViewState.h"

#include "USettingsFile.h"

void ReadViewOptions(const TSettingsFile& settings, TViewState& view)
{
    view.OnlyFav = settings.ReadBool("MAIN", "onlyfav", false);
    view.showyear = settings.ReadBool("MAIN", "showyear", false);
    view.pastevents = settings.ReadBool("MAIN", "pastevents", true);
    view.viewtimeleft = settings.ReadBool("MAIN", "viewtimeleft", false);
}
