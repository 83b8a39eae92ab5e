#pragma once
// The duration text of a number of seconds: "mm:ss" below one hour, "HH:mm:ss" from 3600 s on,
// fields of the duration itself (the fraction of a second cut off, never carried), independent of
// the time zone. Hours past 24 are shown in full. Negative, infinite or NaN seconds give "00:00".

#include <QString>

QString durationText(double seconds);
