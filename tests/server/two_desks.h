#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "../tickets/ticket_test_support.h"
#include "support/app_fixture.h"
#include "support/firebird_server.h"
#include "support/scoped_environment.h"

// Where the two desks meet: two attachments of the embedded engine, or the private server.
enum class Where { Embedded, Server };

inline std::string whereName(const ::testing::TestParamInfo<Where>& info) {
    return info.param == Where::Server ? "Server" : "Embedded";
}

// Two desks, A on the demo database and B on the same one, both with buyer 1 chosen and (unless
// a suite prepares them otherwise) every optional entry field shown; run once per Where.
class TwoDesks : public ::testing::TestWithParam<Where> {
protected:
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (GetParam() == Where::Server) {
            if (!server) server = new FirebirdServer;
            REQUIRE_SERVER(*server);
        }
        a = std::make_unique<AppFixture>(true, [this](const QString& folder) {
            const QString file = folder + QStringLiteral("/termaro.fdb");
            shared = GetParam() == Where::Server ? server->databaseName(file) : file;
            qputenv("TERMARO_DATABASE", shared.toUtf8());
        });
        b = std::make_unique<AppFixture>(
            false, [this](const QString&) { qputenv("TERMARO_DATABASE", shared.toUtf8()); });
        for (AppFixture* desk : {a.get(), b.get()}) {
            desk->chooseBuyer("1");
            prepareDesk(*desk);
        }
    }
    // What each desk's folder needs beyond its database.
    virtual void prepareDesk(AppFixture& desk) {
        tickets_test::writeSettings(desk, tickets_test::allVisible);
    }
    void TearDown() override {
        b.reset();
        a.reset();
    }

    static inline FirebirdServer* server = nullptr;
    ScopedEnvironment m_database{"TERMARO_DATABASE", QString()};
    ScopedEnvironment m_password{"ISC_PASSWORD", QString::fromLatin1(FirebirdServer::password)};
    QString shared;  // the database both desks name
    std::unique_ptr<AppFixture> a;
    std::unique_ptr<AppFixture> b;
};
