// What the window shows for the selected row: the description box's text and the progress bar's percentage.
#pragma once

#include <cstdint>
#include <string>

class TEpgStore;

/// A first line of three blanks, then the summary of programme p; lines are joined with "\n" (line ends inside
/// the summary, CR LF or CR, become "\n"). "   \n" for a programme without a summary or a number without one.
std::string DescriptionText(const TEpgStore& store, std::uint16_t program);

/// How far programme p has run at now, in percent: 0 unless start < now < end, else the whole minutes since the
/// start times 100 divided by Duration, rounded half to even.
int ProgressPercent(const TEpgStore& store, std::uint16_t program, double now);
