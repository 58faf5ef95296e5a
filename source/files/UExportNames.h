// The name every export proposes in its save dialog: the provider, a blank, the scan date and the extension.
#pragma once

#include <string>

/// "Digital+ 20050312.xml" for a store reset on 12 March 2005.
std::string ProposedExportName(const std::string& providerName, double scanStart, const std::string& extension);
