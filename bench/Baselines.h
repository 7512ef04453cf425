#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <functional>

// What the benchmarks measure against, and how they time.

// A select stepped through QSqlQuery, every value read; returns the rows.
int bareQuery(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {});
// The same select stepped as a raw SQLite statement, every value read in its own storage class.
int bareStep(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {});

// The resident memory of the process, in MB.
double residentMb();

// Runs one timed piece per iteration and returns the fastest time in milliseconds; prepare runs untimed before
// each piece.
double fastestMs(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& prepare = {});
