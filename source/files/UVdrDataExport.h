// The letter-coded guide export in its two variants: VDR (an E line with number, start and length per programme)
// and MV (a bare E line, then separate X start and L length lines). The data reader takes both back.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class TEpgStore;

enum class TVdrVariant { Vdr, Mv };

/// ".vdr.data" or ".mv.data": the ending the save dialog proposes.
std::string_view VdrDataExtension(TVdrVariant variant);

/// A programme's start as the file carries it: seconds since 1 January 1970 00:00, the stored local date-time
/// (hour bias included) read as if it were UTC, rounded to the second; negative before 1970.
std::int64_t VdrStartSeconds(double startTime);

/// The file's bytes: per selected channel in selection order a C line (its number and the store's ChannelName,
/// not the label), one block per programme of its list in list order, and a c line. Line breaks inside a text
/// become blanks, so every text stays on its line; nothing else is changed (trailing blanks stay). CR LF ends
/// every line.
std::string ComposeVdrData(const TEpgStore& store, std::span<const TSelectedChannel> channels, TVdrVariant variant);

/// Replaces target with ComposeVdrData atomically, so a refused write keeps the old file. Count is the number of
/// bytes written.
TFileResult WriteVdrData(const TEpgStore& store, std::span<const TSelectedChannel> channels, TVdrVariant variant,
                         const std::filesystem::path& target);
