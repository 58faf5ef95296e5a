// Menu captions from the settings file and from file names, shown as written.
#pragma once

#include <QString>

#include <string>

/// A Latin-1 text as a menu caption: Qt takes a single "&" in a menu text for the mark of a mnemonic, so every
/// "&" is doubled and the caption shows exactly the text.
inline QString MenuCaption(const std::string& text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
