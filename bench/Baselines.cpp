/*
 * Provides the reference measurements that benchmarks compare against, and the timing helper they
 * share. bareQuery and bareStep run the same select, once through Qt's SQL layer and once straight
 * on the SQLite handle of the same connection, and both read every value so that the cost of
 * fetching is included. residentMb reports the process's memory. fastestMs times one piece per
 * Google Benchmark iteration and keeps the minimum.
 */
#include "bench/Baselines.h"

#include "platform/Database.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <chrono>
#include <sqlite3.h>

int bareQuery(const QSqlDatabase& data, const QString& sql, const QVariantMap& params) {
    QSqlQuery q(data);
    // Forward-only, so Qt does not keep rows it has already passed.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(':' + it.key(), it.value());
    q.exec();
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

int bareStep(const QSqlDatabase& data, const QString& sql, const QVariantMap& params) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db::handle(data), text.constData(), -1, &st, nullptr);
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const QByteArray value =
            params.value(QString::fromUtf8(sqlite3_bind_parameter_name(st, i) + 1)).toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because value is destroyed at the end of
        // each loop pass.
        sqlite3_bind_text(st, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    const int columns = sqlite3_column_count(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Each value is read in its own storage class, so no conversion is timed. NULL columns
            // have nothing to read.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                break;
            case SQLITE_NULL:
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

double residentMb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double fastestMs(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& prepare) {
    // Starts far above any real time, so the first iteration always replaces it.
    double best = 1e300;
    for (auto _ : state) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Google Benchmark expects manual iteration times in seconds.
        state.SetIterationTime(ms / 1000.0);
        best = std::min(best, ms);
    }
    return best;
}
