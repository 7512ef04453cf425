#pragma once

#include "grades/ExamStore.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"
#include "tests/support/TestInstall.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

namespace grades_test {

// A template subject row: name, kind, decimals, input kind, formula and condition, bounds.
struct TemplateSubject {
    const char* name;
    int kind = 0;
    int decimals = 1;
    int inputKind = 0;
    const char* formula = "";
    const char* condition = "";
    int maxValue = 100;
    int minValue = 0;
};

inline void setTemplate(const QSqlDatabase& data, const QList<TemplateSubject>& subjects) {
    db::run(data, "DELETE FROM CSubjects WHERE ExamID = -1");
    int index = 0;
    for (const TemplateSubject& s : subjects) {
        test::insertRow(data, "CSubjects",
                        {{"ExamID", -1},
                         {"SubjectIndex", index},
                         {"SubjectName", QString("Subject%1").arg(index)},
                         {"SubjectName_c", QString::fromUtf8(s.name)},
                         {"SubjectKind", s.kind},
                         {"SubjectDataType", QString::fromUtf8(s.kind == 0 ? "数值" : "文本")},
                         {"DecimalDigits", s.decimals},
                         {"MaxValue", s.maxValue},
                         {"MinValue", s.minValue},
                         {"InputKind", s.inputKind},
                         {"CalculateExpr_c", QString::fromUtf8(s.formula)},
                         {"CalculateWhere_c", QString::fromUtf8(s.condition)}});
        ++index;
    }
}

// Rows of a statement as "a|b|c" texts, NULL as "~".
inline QStringList rowsOf(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    QStringList rows;
    QSqlQuery q = db::run(data, sql, params);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
        rows << cells.join('|');
    }
    return rows;
}

// An install with the sample district and a template, and an examination made over the whole district.
class GradesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = install.data();
        district = test::SampleDistrict::create(data);
    }
    int createExam(const QString& name = QStringLiteral("期中考试"), const QStringList& units = {"01"}) {
        grades::NewExamSetup setup;
        setup.name = name;
        setup.academicYear = "2025-2026";
        setup.term = QString::fromUtf8("第一学期");
        setup.examKind = QString::fromUtf8("期中");
        setup.states = {district.stateInSchool};
        setup.unitCodes = units;
        return grades::CreateExam(data, setup);
    }

    test::TestInstall install;
    QSqlDatabase data;
    test::SampleDistrict district;
};

// The first row of a workbook's first sheet, as the user sees the column titles.
inline QStringList workbookHeader(const QString& path) {
    QVector<spreadsheet::SheetCells> sheets;
    QString error;
    if (!spreadsheet::readWorkbook(path, &sheets, &error) || sheets.isEmpty()) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    QStringList titles;
    for (int c = 0; c < sheets[0].columnCount(); ++c)
        titles << sheets[0].text(0, c);
    return titles;
}

// Chooses an item of a combo box as the user does.
inline void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace grades_test
