/*
 * Turns numbers into fixed-width decimal text by filling a small stack buffer from the right and
 * appending it in one call.
 */
#include "UGuideDigits.h"

#include "UEpgDates.h"

namespace {

constexpr int CHANNEL_ID_DIGITS = 8;
constexpr int TIMESTAMP_DIGITS = 14;

/// The rightmost `width` decimal digits of value, zero-padded.
void PutDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace

void AppendChannelId(std::string& out, unsigned number)
{
    char digits[CHANNEL_ID_DIGITS];
    PutDigits(digits, number, CHANNEL_ID_DIGITS);
    // The buffer has no terminating NUL, so its length must be passed.
    out.append(digits, sizeof digits);
}

void AppendTimestamp(std::string& out, double dateTime)
{
    const TDateParts date = DecodeDate(dateTime);
    const TTimeParts time = DecodeTime(dateTime);
    char digits[TIMESTAMP_DIGITS];
    // Each offset is the sum of the widths before it; together they fill all 14 bytes, so a
    // changed width moves every later field.
    PutDigits(digits, static_cast<unsigned>(date.Year), 4);
    PutDigits(digits + 4, static_cast<unsigned>(date.Month), 2);
    PutDigits(digits + 6, static_cast<unsigned>(date.Day), 2);
    PutDigits(digits + 8, static_cast<unsigned>(time.Hour), 2);
    PutDigits(digits + 10, static_cast<unsigned>(time.Minute), 2);
    PutDigits(digits + 12, static_cast<unsigned>(time.Second), 2);
    out.append(digits, sizeof digits);
}
