#pragma once

#include <QString>
#include <map>

struct RunValues;

// Settings files beside the program file, read only (Windows-1250 text).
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

}  // namespace settings
