#pragma once

#include "cards/CardWindow.h"
#include "common/core/ClassTree.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"
#include "tests/roll/RollTest.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// The sample district (第一中学: 初一(1)班 张伟, 王芳, 李娜; 初一(2)班 刘洋, 陈静; 实验小学: 一年级(1)班 杨勇) with
// card rows of its own.
class CardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dml = t.createDml();
        d = test::SampleDistrict::create(data());
        dialog_script::clear();
    }

    QSqlDatabase data() { return t.data(); }

    int addRow(const QString& table, const QVariantMap& values) { return test::insertRow(data(), table, values); }

    // The rows of a table as "field=value" texts of the given fields, in ID order.
    QStringList tableRows(const QString& table, const QStringList& fields) {
        QStringList rows;
        QSqlQuery q = db::run(data(), "Select " + fields.join(',') + " From " + table + " Order by ID");
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < fields.size(); ++i)
                cells << q.value(i).toString();
            rows << cells.join('|');
        }
        return rows;
    }
    // The rows of a dataset as the same texts.
    static QStringList setRows(const DataSet& set, const QStringList& fields) {
        QStringList rows;
        for (int r = 0; r < set.rowCount(); ++r) {
            QStringList cells;
            for (const QString& f : fields)
                cells << set.value(r, f).toString();
            rows << cells.join('|');
        }
        return rows;
    }

    test::TestInstall t;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    test::SampleDistrict d;
};

namespace cardtest {

using rolltest::click;
using rolltest::enabled;

inline void selectNode(QWidget* window, const QString& code) {
    auto* tree = window->findChild<QTreeWidget*>("TreeView1");
    tree->setCurrentItem(test::treeNode(tree, code));
    EXPECT_TRUE(test::waitForPosted()); // a save question comes once the change asked has been handled
}

// Checks the students of the list by name.
inline void check(QWidget* window, const QStringList& names) {
    auto* list = window->findChild<QListWidget*>("ListView1");
    for (int i = 0; i < list->count(); ++i)
        if (names.contains(list->item(i)->text()))
            list->item(i)->setCheckState(Qt::Checked);
}

inline QStringList menuItems(const QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

// A value typed into a cell of the active grid.
inline bool edit(TCardWindow& w, int row, const QString& field, const QVariant& value) {
    DataSetModel* model = w.activeModel();
    return model->setData(model->index(row, model->modelColumn(field)), value, Qt::EditRole);
}

// A small photo as the roster stores one (a bitmap).
inline QByteArray bitmapPhoto() {
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

inline QTreeWidget* list(QWidget* w, const char* name) {
    return w->findChild<QTreeWidget*>(name);
}
inline QString label(QWidget* w, const char* name) {
    return w->findChild<QLabel*>(name)->text();
}

// A file standing where a workbook is to be written, and what a file holds.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first sheet of a saved workbook.
inline spreadsheet::SheetCells readSheet(const QString& path) {
    QVector<spreadsheet::SheetCells> sheets;
    QString error;
    EXPECT_TRUE(spreadsheet::readWorkbook(path, &sheets, &error)) << error.toStdString();
    return sheets.value(0);
}

} // namespace cardtest
