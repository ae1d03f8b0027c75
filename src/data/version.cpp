/*
 * Builds the window title texts: the version line from the build's version macros, the buyer
 * caption, and the open year's label appended to a title.
 */
#include "data/version.h"

#include "data/run_values.h"

QString versionText() {
    return QStringLiteral("Verzió: %1.0%2 2006-2024")
        .arg(TERMARO_VERSION_MAJOR)
        .arg(TERMARO_VERSION_MINOR);
}

QString buyerTitle(const QString& captionPrefix, const QString& buyerName, const QString& version) {
    return captionPrefix + buyerName.left(25) + ' ' + version;
}

QString openYearText(int year, bool earlier) {
    // A year of zero or below gives empty text, and withOpenYear then returns the title unchanged.
    if (year <= 0) return {};
    const QString text = QStringLiteral("%1. év").arg(year);
    return earlier ? text + QStringLiteral(" — korábbi év") : text;
}

QString withOpenYear(const QString& title, const RunValues& run) {
    const QString year = openYearText(run.openYear, run.earlierYearOpen);
    return year.isEmpty() ? title : title + QStringLiteral(" — ") + year;
}
