#pragma once
// A fresh store for one benchmark run: an SQLite file in a temporary folder, or
// a new PostgreSQL database next to ORVEL_PG_URL's, dropped again afterwards.
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

#include "server/store/db.h"

namespace orvel::bench {

class BenchStore {
public:
    BenchStore(bool postgres, const QString &name)
    {
        using server::Db;
        using server::DbLocation;
        if (!postgres) {
            url_ = dir.filePath(name + QStringLiteral(".db"));
        } else {
            admin_ = std::make_unique<Db>(DbLocation{QString::fromLocal8Bit(qgetenv("ORVEL_PG_URL"))});
            name_ = QStringLiteral("orvel_%1_bench_%2").arg(name).arg(getpid());
            admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
            admin_->execute(QStringLiteral("CREATE DATABASE %1").arg(name_));
            QUrl u(QString::fromLocal8Bit(qgetenv("ORVEL_PG_URL")));
            u.setPath(u'/' + name_);
            url_ = u.toString();
        }
        db = std::make_unique<Db>(DbLocation{url_});
    }
    ~BenchStore()
    {
        db.reset();
        if (admin_)
            admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    BenchStore(const BenchStore &) = delete;
    BenchStore &operator=(const BenchStore &) = delete;

    // True (the run marked skipped) for a PostgreSQL run without ORVEL_PG_URL.
    static bool skipWithoutPostgres(benchmark::State &state, bool postgres)
    {
        if (postgres && qEnvironmentVariableIsEmpty("ORVEL_PG_URL")) {
            state.SkipWithError("ORVEL_PG_URL is not set");
            return true;
        }
        return false;
    }

    const QString &url() const { return url_; }

    QTemporaryDir dir;  // declared before db: the SQLite file lives in it
    std::unique_ptr<server::Db> db;

private:
    std::unique_ptr<server::Db> admin_;
    QString url_, name_;
};

}  // namespace orvel::bench
