#pragma once

#include "common/dbtools/DProcessInfo.h"
#include "movements/MovementModel.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Readable values in failure messages.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("<null>") : v.toString().toStdString());
}

namespace movetest {

using test::onNextDialog;

// Closes the next result log after keeping its lines.
inline void keepNextLog(QList<movement::LogLine>* lines) {
    onNextDialog<TDProcessInfoF>([lines](TDProcessInfoF* log) {
        const QStringList texts = log->lineTexts();
        const QList<int> images = log->lineImages();
        for (int i = 0; i < texts.size(); ++i)
            lines->append({texts[i], images[i]});
    });
}

// One row of a table as column -> value (a null value as an invalid QVariant); empty when there is none.
inline QVariantMap row(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    QSqlQuery q = db::run(data, sql, params);
    QVariantMap values;
    if (!q.next())
        return values;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        values.insert(r.fieldName(i), q.value(i).isNull() ? QVariant() : q.value(i));
    return values;
}

inline int count(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    return db::scalar(data, sql, params).toInt();
}

// A fresh install with the sample district (classes 初一(1)班 with 张伟, 王芳, 李娜; 初一(2)班 with 刘洋, 陈静;
// 一年级(1)班 with 杨勇), Rollkeep's data module and a clock fixed on 15 March 2025.
struct MovementFixture {
    test::TestInstall t;
    QSqlDatabase data = t.data();
    test::SampleDistrict d = test::SampleDistrict::create(data);
    std::unique_ptr<rollkeep::TLDmlF> dml = t.createDml();

    MovementFixture() {
        appclock::setFixed(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        db::run(data, "UPDATE XStudents SET HomeAddress='人民路' || ID || '号', Tel='1380000' || ID");
    }
    ~MovementFixture() { appclock::setFixed(QDateTime()); }

    // The configured state of an action code and its text.
    int stateOf(const QString& code) {
        return db::scalar(data, "SELECT StateID FROM XStateSet WHERE NameEn=:c", {{"c", code}}).toInt();
    }
    QString stateText(int id) {
        return db::scalar(data, "SELECT CodeValue FROM XCodeData WHERE ID=:id", {{"id", id}}).toString();
    }
    // A student as the daily-management list shows it.
    movement::MovementStudent listed(int id) {
        const QVariantMap s = row(data, "SELECT Name, StudentNo, State FROM XStudents WHERE ID=:id", {{"id", id}});
        return {id, s.value("Name").toString(), s.value("StudentNo").toString(), stateText(s.value("State").toInt())};
    }
    QList<movement::MovementStudent> listed(const QList<int>& ids) {
        QList<movement::MovementStudent> students;
        for (int id : ids)
            students << listed(id);
        return students;
    }
    // Sets a student's kind; an empty text stores NULL.
    void setKind(int id, const QString& kind) {
        db::run(data, "UPDATE XStudents SET StudentKind=:k WHERE ID=:id",
                {{"k", kind.isEmpty() ? QVariant() : QVariant(kind.toInt())}, {"id", id}});
    }
};

} // namespace movetest
