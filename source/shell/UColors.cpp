// Conversion between the stored colour numbers and Qt colours; system colours map to the palette.
#include "UColors.h"

#include <QApplication>
#include <QPalette>

QColor ColorFromSetting(std::int32_t value, const QColor& fallback)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if ((bits & 0x80000000u) != 0) {
        // The system colours a user is likely to find in a settings file.
        const QPalette palette = QApplication::palette();
        switch (bits & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base); // window background
        case 8:
            return palette.color(QPalette::Text); // window text
        case 15:
            return palette.color(QPalette::Button); // button face
        case 13:
            return palette.color(QPalette::Highlight); // selection
        case 14:
            return palette.color(QPalette::HighlightedText);
        default:
            return fallback;
        }
    }
    if (bits > 0x00FFFFFFu) return fallback;
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

std::int32_t ColorToSetting(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}
