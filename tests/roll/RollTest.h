#pragma once

#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentGrid.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace rolltest {

// A fresh install folder with the sample district: 第一中学 (初一(1)班: 张伟, 王芳, 李娜; 初一(2)班: 刘洋, 陈静) and
// 实验小学 (一年级(1)班: 杨勇), under 示范区教育局.
struct RollFixture : ::testing::Test {
    test::TestInstall t;
    std::unique_ptr<rollkeep::TLDmlF> dml = t.createDml();
    test::SampleDistrict d = test::SampleDistrict::create(t.data());

    QSqlDatabase data() { return t.data(); }
    QVariant stored(int studentId, const QString& field) {
        return db::scalar(data(), "Select " + db::quoteName(field) + " From XStudents Where ID=:ID",
                          {{"ID", studentId}});
    }
    int addStudent(const QString& no, const QString& name, const QString& sex, int classId, int kind) {
        return test::insertRow(data(), "XStudents",
                               {{"StudentNo", no},
                                {"Name", name},
                                {"Sex", sex},
                                {"ClassID", classId},
                                {"StudentKind", kind},
                                {"State", d.stateInSchool}});
    }
};

inline QTreeWidgetItem* node(QTreeWidget* tree, const QString& caption) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    ADD_FAILURE() << "no node " << caption.toStdString();
    return nullptr;
}

// The fields, captions and widths of the shown columns, in the order the user sees them.
inline QStringList shownFields(const StudentGrid& grid) {
    QStringList fields;
    const QHeaderView* header = grid.grid()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!grid.grid()->isColumnHidden(column))
            fields << grid.model()->fieldName(column);
    }
    return fields;
}

inline int column(const StudentGrid& grid, const QString& field) {
    return grid.model()->modelColumn(field);
}

// A value typed into a cell, as the grid hands it to the model.
inline bool edit(StudentGrid& grid, int row, const QString& field, const QVariant& value) {
    return grid.model()->setData(grid.model()->index(row, column(grid, field)), value, Qt::EditRole);
}

inline QString cell(const StudentGrid& grid, int row, const QString& field) {
    return grid.rows().text(row, grid.rows().columnIndex(field));
}

// The names of the rows, in their order.
inline QStringList names(const StudentGrid& grid) {
    QStringList result;
    for (int r = 0; r < grid.rows().rowCount(); ++r)
        result << cell(grid, r, "Name");
    return result;
}

inline void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

inline bool enabled(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    return button && button->isEnabled();
}

} // namespace rolltest
