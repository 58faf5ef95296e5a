// Broadcast text bytes as UTF-8 for the outputs other programs read. The bytes are ISO-8859-1 unless the provider
// section's "Charset" says otherwise; the codes 0x80-0x9F, control characters in ISO-8859-1 that XML readers
// refuse, are taken as broadcasters mean them, the windows-1252 punctuation (’ – € …).
#pragma once

#include <string>
#include <string_view>

enum class TBroadcastCharset { Latin1, Latin9, Utf8 };

/// The provider section's "Charset": "ISO-8859-15" (or "latin9", "iso885915") and "UTF-8" (or "utf8") in any
/// letter case; anything else, "ISO-8859-1" and "" among it, is ISO-8859-1.
TBroadcastCharset ParseBroadcastCharset(std::string_view value);

/// The text in UTF-8 holding only characters an XML 1.0 document may: CR LF and a lone CR become LF; the other
/// C0 controls but TAB and LF, DEL, and the C1 controls are dropped; 0x80-0x9F read as windows-1252, the five codes
/// it leaves unassigned dropped. In UTF-8 text a byte that starts no valid sequence is read as one windows-1252 /
/// ISO-8859-1 byte, so mixed text keeps its letters; U+FFFE and U+FFFF are dropped.
std::string BroadcastToUtf8(std::string_view bytes, TBroadcastCharset charset);
/// BroadcastToUtf8 appended to out.
void AppendBroadcastUtf8(std::string& out, std::string_view bytes, TBroadcastCharset charset);
/// True when BroadcastToUtf8 of the bytes holds more than blanks, tabs and line breaks: the text is not empty once
/// trimmed.
bool HasVisibleText(std::string_view bytes, TBroadcastCharset charset);

/// BroadcastToUtf8 for a text that must stay on one line (a title, a theme, a channel name): every line break a
/// blank, blanks and tabs off both ends.
std::string BroadcastOneLine(std::string_view bytes, TBroadcastCharset charset);
