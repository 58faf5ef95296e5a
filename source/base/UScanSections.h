// The scan sections "prov1".."prov10" of the settings file as the headless programs read them: the provider a scan
// of section N is for.
#pragma once

#include <string>

class TSettingsFile;

/// The "Name" of scan section N of settings: the provider whose guide a scan of N writes. "" with problem set when
/// the file could not be read or the section has no "Name" (the message names the section and the file).
std::string ScanProviderName(const TSettingsFile& settings, int section, std::string& problem);
