#pragma once

#include "common/core/ClassTree.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/LUnitSet.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace rolltest {

inline int count(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    return db::scalar(data, sql, params).toInt();
}

// The codes of every unit, in code order: "code:parent".
inline QStringList unitCodes(const QSqlDatabase& data) {
    QStringList codes;
    QSqlQuery q = db::run(data, "SELECT UnitCode, ParentCode FROM XClassStru ORDER BY UnitCode");
    while (q.next())
        codes << q.value(0).toString() + ':' + q.value(1).toString();
    return codes;
}

// A fresh install with the sample district (top 01; schools 010, 011; grades 0100, 0110; classes 01000, 01001,
// 01100), Rollkeep's data module and a fixed clock; the window is opened by open() once the test has arranged its
// rows.
struct UnitSetFixture {
    test::TestInstall t;
    QSqlDatabase data = t.data();
    test::SampleDistrict d = test::SampleDistrict::create(data);
    std::unique_ptr<rollkeep::TLDmlF> dml = t.createDml();
    std::unique_ptr<TLUnitSetF> w;
    QTreeWidget* tree = nullptr;
    QListWidget* list = nullptr;
    test::ModalScript modal;

    UnitSetFixture() { appclock::setFixed(QDateTime(QDate(2025, 3, 15), QTime(10, 0))); }
    ~UnitSetFixture() {
        w.reset();
        appclock::setFixed(QDateTime());
    }

    void open() {
        w = std::make_unique<TLUnitSetF>();
        w->show();
        QApplication::setActiveWindow(w.get());
        tree = w->findChild<QTreeWidget*>("TreeView1");
        list = w->findChild<QListWidget*>("ListView1");
    }
    // The tree node of the unit with this code.
    QTreeWidgetItem* node(const QString& code) const { return test::treeNode(tree, code); }
    // Acts on the next modal dialog of the given class from inside its event loop, and closes it afterwards when
    // the action left it open, so that the command that opened it returns.
    template <class Dialog> void onNextDialog(std::function<void(Dialog*)> act) {
        modal.then(Dialog::staticMetaObject.className(), [act](QWidget* window) {
            act(qobject_cast<Dialog*>(window));
            if (auto* open = qobject_cast<QDialog*>(window); open && open->isVisible())
                open->reject();
        });
    }
    void select(const QString& code) { tree->setCurrentItem(node(code)); }
    QListWidgetItem* item(const QString& caption) const {
        const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        return found.value(0);
    }
    void pick(const QString& caption) { list->setCurrentItem(item(caption)); }
    QStringList captions() const {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    int unitId(const QString& code) {
        return db::scalar(data, "SELECT ID FROM XClassStru WHERE UnitCode=:c", {{"c", code}}).toInt();
    }
};

class UnitSetTest : public ::testing::Test, public UnitSetFixture {};

} // namespace rolltest
