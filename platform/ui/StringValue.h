#pragma once
// Numbers read out of typed text, the same whatever the user's locale: leading white space is
// skipped, then the longest leading decimal number is taken (an optional sign, digits, a full stop
// as the decimal separator, digits) and the rest of the text is ignored. Text that does not begin
// with a number gives 0. Any thread.

#include <QString>

namespace platform::ui {

// The number as the nearest single-precision value; digits beyond float's range give +-infinity.
float floatValue(const QString& text);

} // namespace platform::ui
