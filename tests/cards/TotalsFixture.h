/*
 * A fixture for the totals tests. SetUp creates the install's data-manipulation object, the sample
 * district and the empty class 初一(3)班, then clears the scripted dialogs. Helpers look up state
 * codes, update or add students, and read a table back the way it is shown.
 */
#pragma once

#include "cards/TotalKinds.h"
#include "common/core/LongWork.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"

#include <QStringList>
#include <gtest/gtest.h>

// The sample district (two schools: 第一中学 with the classes 初一(1)班 of three students and 初一(2)班 of two,
// 实验小学 with one class of one student) and an empty class 初一(3)班 beside them.
class TotalsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dml = install.createDml();
        district = test::SampleDistrict::create(data());
        // This class's code "01002" is the one emptyUnit names, which gives tests a unit with no
        // students.
        emptyClass = test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
        dialog_script::clear();
    }

    QSqlDatabase data() { return install.data(); }
    int stateId(const QString& value) {
        return db::scalar(data(), "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND CodeValue=:V",
                          {{"V", value}})
            .toInt();
    }
    void setStudent(int id, const QVariantMap& values) {
        for (auto it = values.begin(); it != values.end(); ++it)
            db::run(data(), QString("UPDATE XStudents SET %1=:V WHERE ID=:ID").arg(db::quoteName(it.key())),
                    {{"V", it.value()}, {"ID", id}});
    }
    int addStudent(int classId, int kind, const QVariantMap& more = {}) {
        QVariantMap values{
            {"Name", "学生"}, {"ClassID", classId}, {"StudentKind", kind}, {"State", district.stateInSchool}};
        values.insert(more);
        return test::insertRow(data(), "XStudents", values);
    }

    // The table as the centre shows it: texts cut to their widths.
    static QList<QStringList> shownRows(const TotalTable& table) {
        DataSet set;
        // fillDataSet applies the table's column widths, so the texts compare as the user sees
        // them.
        table.fillDataSet(set);
        QList<QStringList> rows;
        for (int r = 0; r < set.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < set.columnCount(); ++c)
                row << set.text(r, c);
            rows << row;
        }
        return rows;
    }
    static QStringList columnNames(const TotalTable& table) {
        QStringList names;
        for (const TotalColumn& c : table.columns())
            names << c.name;
        return names;
    }

    const TotalUnit schoolA{"010", "第一中学"};
    const TotalUnit schoolB{"011", "实验小学"};
    const TotalUnit emptyUnit{"01002", "初一(3)班"};

    test::TestInstall install;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    test::SampleDistrict district;
    int emptyClass = 0;
    // Progress is shared by every builder call, and the tests check its maximum and final value.
    Progress progress;
};
