#include "platform/ui/StringValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform::ui {

namespace {
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}

float floatValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Only ASCII digits and the full stop can pass here, so the number is plain Latin-1.
    std::string number;
    while (i < text.size() && isAsciiDigit(text[i]))
        number += char(text[i++].unicode());
    if (i < text.size() && text[i] == u'.') {
        ++i;
        std::string fraction;
        while (i < text.size() && isAsciiDigit(text[i]))
            fraction += char(text[i++].unicode());
        if (!fraction.empty())
            number += '.' + fraction;
    }
    if (number.empty())
        return 0.0f;

    // from_chars rounds once, straight to the nearest float (a detour through double could round
    // twice), and never looks at the C locale.
    float value = 0.0f;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large gives infinity; too small to tell from 0 gives 0.
        const bool tooLarge = number.find_first_of("123456789") < number.find('.');
        value = tooLarge ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

} // namespace platform::ui
