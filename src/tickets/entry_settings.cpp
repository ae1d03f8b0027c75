/*
 * Reads the form9.ini and form10.ini entry defaults into the run values and looks them up again.
 * Each value is stored under the file name, a slash and the key, so keys of the two files cannot
 * collide.
 */
#include "tickets/entry_settings.h"

#include "data/run_values.h"
#include "data/settings_file.h"

namespace settings {

QStringList form9Keys() {
    return {QStringLiteral("Edit14Visible"), QStringLiteral("Edit14Text"),
            QStringLiteral("Edit15Visible"), QStringLiteral("Edit15Text"),
            QStringLiteral("Edit13Visible"), QStringLiteral("Edit13Text")};
}

QStringList form10Keys() {
    return {QStringLiteral("Edit10Visible"), QStringLiteral("Edit8Text")};
}

namespace {
void readInto(RunValues& run, const QString& fileName, const QString& section,
              const QStringList& keys) {
    const auto values = readSection(besideProgram(run, fileName), section);
    for (const QString& key : keys) {
        // readSection's map is searched with the key in lower case, such as "edit10visible", while
        // the stored key keeps its own case.
        const auto it = values.find(key.toLower());
        if (it != values.end()) run.entryDefaults[fileName + QLatin1Char('/') + key] = it->second;
    }
}
}  // namespace

void readForm9(RunValues& run) {
    readInto(run, form9, QStringLiteral("Form9"), form9Keys());
}
void readForm10(RunValues& run) {
    readInto(run, form10, QStringLiteral("Form10"), form10Keys());
}

QString value(const RunValues& run, const QString& fileName, const QString& key) {
    const auto it = run.entryDefaults.find(fileName + QLatin1Char('/') + key);
    // A key that was never read gives an empty string.
    return it == run.entryDefaults.end() ? QString() : it->second;
}

}  // namespace settings
