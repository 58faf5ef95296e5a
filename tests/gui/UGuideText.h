// Guide files for the window tests, laid out as the guide writer lays them out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The declaration, the tv element and the channels "00000001".."00000009" with the names given, in that order.
inline std::string GuideHead(const std::vector<std::string>& channels)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n\r\n"
                       "<tv generator-info-name=\"ORBIlista - kelvo mod \">\r\n";
    for (std::size_t c = 0; c < channels.size(); ++c)
        text += "<channel id=\"0000000" + std::to_string(c + 1) + "\">\r\n<display-name>" + channels[c] +
                "</display-name>\r\n</channel>\r\n";
    return text;
}

/// The end of a guide file, after its programmes.
inline const std::string GUIDE_END = "</tv>\r\n";

/// One programme element; start and stop as "YYYYMMDDHHMM" in UTC.
inline std::string GuideProgramme(const std::string& channel, const std::string& start, const std::string& stop,
                                  const std::string& ppv, const std::string& id, const std::string& title,
                                  const std::string& theme, const std::string& desc)
{
    return "<programme channel=\"" + channel + "\" start=\"" + start + "00 +0000\" stop=\"" + stop +
           "00 +0000\" ppv=\"" + ppv + "\" id=\"" + id + "\">\r\n<title>" + title + "</title>\r\n<category>" + theme +
           "</category>\r\n<desc>" + desc + "</desc>\r\n</programme>\r\n";
}
