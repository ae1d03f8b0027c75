#pragma once

#include <QProcessEnvironment>
#include <QString>

// The server login's password given in ISC_PASSWORD. It is taken out of the process environment
// as soon as it is seen (with ISC_USER), so no program started from here — the PDF viewer, the
// mail client, the remote-support program — inherits it, and held in memory for the login and
// the server's backup service.
QString takeServerPassword();
// Overwrites and forgets the held password.
void forgetServerPassword();
// The environment a program started from here gets: this process's without the server login.
QProcessEnvironment environmentForStartedPrograms();
