/*
 * Decides where the program's database lies and whether its name addresses a Firebird server.
 * namesServer tests two patterns: a protocol prefix, or a host part ending in a colon.
 * splitServerName uses the same patterns to cut a server name into its server, database and
 * service-manager parts. resolveDatabaseLocation takes the name from the environment, then the
 * settings, then the default, and resolves only local names against the work folder.
 */
#include "data/database_location.h"

#include <QRegularExpression>

#include "data/database_defaults.h"
#include "data/paths.h"
#include "data/settings_file.h"

namespace {
// "inet://host…", "inet4://", "inet6://", "xnet://" and "wnet://": the protocol named.
const QRegularExpression protocolForm(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                      QRegularExpression::CaseInsensitiveOption);
// "host:" or "host/port:" (also "host/service:"); a one-letter host is a Windows drive.
const QRegularExpression hostForm(QStringLiteral("^([^:/\\\\]{2,}|\\[[^\\]]+\\])(/[^:/\\\\]+)?:"));
}  // namespace

// "C:\x.fdb" is local because hostForm needs at least two host characters. "srv:/db/x.fdb",
// "srv/3050:x" and "[::1]:x" name servers.
bool namesServer(const QString& name) {
    return protocolForm.match(name).hasMatch() || hostForm.match(name).hasMatch();
}

ServerName splitServerName(const QString& name) {
    // A local name is returned whole as the database, with empty server and service-manager parts.
    if (!namesServer(name)) return {{}, name, {}};
    const QRegularExpressionMatch protocol = protocolForm.match(name);
    if (protocol.hasMatch()) {
        // inet://host[:port]/path: what follows the slash after the host is the database.
        const qsizetype slash = name.indexOf(QLatin1Char('/'), protocol.capturedEnd());
        const QString server = slash < 0 ? name : name.left(slash);
        return {server, slash < 0 ? QString() : name.mid(slash + 1),
                server + QStringLiteral("/service_mgr")};
    }
    // For "srv/3050:/db/x.fdb", capturedEnd falls just past the colon, and the minus one drops it:
    // server "srv/3050", database "/db/x.fdb", service manager "srv/3050:service_mgr".
    const QString server = name.left(hostForm.match(name).capturedEnd() - 1);
    return {server, name.mid(server.size() + 1), server + QStringLiteral(":service_mgr")};
}

DatabaseLocation resolveDatabaseLocation(const QString& workFolder, const QString& settingsPath,
                                         const QString& environmentValue) {
    const auto values = settings::readSection(settingsPath, databaseSettingsSection);
    const auto setting = [&](const char* key) {
        const auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? QString() : it->second;
    };
    DatabaseLocation location;
    // Only the environment value is trimmed; an empty value falls through to the settings key.
    location.name = environmentValue.trimmed();
    if (location.name.isEmpty()) location.name = setting("hely");
    if (location.name.isEmpty()) location.name = QString::fromLatin1(database_defaults::file);
    location.server = namesServer(location.name);
    // Server names are passed on unchanged; only a local name is made absolute.
    if (!location.server) location.name = resolveIn(workFolder, location.name);
    location.user = setting("felhasznalo");
    if (location.user.isEmpty()) location.user = QString::fromLatin1(database_defaults::userName);
    return location;
}

DatabaseLocation databaseLocation(const QString& workFolder, const QString& programPath) {
    return resolveDatabaseLocation(workFolder,
                                   settings::programSettingsPath(programPath, workFolder),
                                   qEnvironmentVariable("TERMARO_DATABASE"));
}
