/*
 * Keeps the server password from ISC_PASSWORD in one function-local static shared by every caller.
 * takeServerPassword replaces it and removes ISC_PASSWORD and ISC_USER from the environment
 * whenever ISC_PASSWORD is set, and otherwise returns the value already held.
 */
#include "data/server_password.h"

namespace {
// Overwritten before it goes, so the password does not linger in freed memory.
struct HeldPassword {
    QString text;
    void wipe() {
        text.fill(QChar(0));
        text.clear();
    }
    ~HeldPassword() { wipe(); }
};
HeldPassword& held() {
    static HeldPassword password;
    return password;
}
}  // namespace

QString takeServerPassword() {
    if (qEnvironmentVariableIsSet("ISC_PASSWORD")) {
        // The old value is wiped before the new one is assigned.
        held().wipe();
        held().text = qEnvironmentVariable("ISC_PASSWORD");
        qunsetenv("ISC_PASSWORD");
        qunsetenv("ISC_USER");
    }
    return held().text;
}

void forgetServerPassword() {
    held().wipe();
}

QProcessEnvironment environmentForStartedPrograms() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    environment.remove(QStringLiteral("ISC_USER"));
    return environment;
}
