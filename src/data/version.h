#pragma once

#include <QString>

// "Verzió: 24.00 2006-2024" for version 24.0: major, ".0", minor, the years.
QString versionText();
// "Termaro - " + the first 25 characters of the buyer's name + " " + the version text.
QString buyerTitle(const QString& captionPrefix, const QString& buyerName, const QString& version);

struct RunValues;
// The open year as titles and the status line name it: "2027. év", "2026. év — korábbi év"
// while an earlier year is open; "" when the year is not known.
QString openYearText(int year, bool earlier);
// `title` followed by " — " and the open year's text, when known.
QString withOpenYear(const QString& title, const RunValues& run);
