#pragma once

#include <QString>
#include <map>
#include <utility>
#include <vector>

struct RunValues;

// Settings files beside the program file (Windows-1250 text).
namespace settings {

// `programPath` with the last dot of its file name and what follows replaced by `fileName`;
// a file name without a dot gets `fileName` appended: C:/dir/prog.exe → C:/dir/progform9.ini.
QString filePath(const QString& programPath, const QString& fileName);

// The program file the settings lie beside: the run value when set (tests point it at their
// own folder), else the running executable.
QString programPath(const RunValues& run);

// The program's own settings file "termaro.ini": beside the program file, or in `workFolder`
// when the program's folder is not writable (an installed program's folder belongs to root).
QString programSettingsPath(const QString& programPath, const QString& workFolder);
QString programSettingsPath(const RunValues& run, const QString& workFolder);

// A settings file the description puts beside the program file ("form9.ini", "XML.ini"):
// filePath() beside the program, or `fileName` itself in the run's working folder when the
// program's folder is not writable (an installed program in /usr/bin).
QString besideProgram(const RunValues& run, const QString& fileName);

// The key/value pairs of one section of an INI file, keyed by lower-case name; section and key
// names match without regard to case, values are trimmed and lose one pair of surrounding
// quotes. A missing file or section gives an empty map.
std::map<QString, QString> readSection(const QString& path, const QString& section);

// Sets keys of one section of an INI file: a key the section has (matched as readSection()
// matches) gets its new value in its own line, a missing one is added at the section's end, a
// missing section at the file's end (a missing file is made). Every other line stays as it was,
// byte for byte, and so do the file's line ends; the whole file is written through SafeFile, so a
// failure leaves the previous file and its mode. "" when written, else the reason.
QString writeValues(const QString& path, const QString& section,
                    const std::vector<std::pair<QString, QString>>& values);

// The earlier years' databases a settings file names in section [Adatbazis] (see
// database_location.h): one key "Hely<yyyy>" for each year, as the year change on a server
// writes them. Keyed by the year.
std::map<int, QString> earlierYearDatabases(const QString& path);

}  // namespace settings
