/*
 * Provides a picker of two lists: FillSchoolList fills a list from the class structure, and the
 * four buttons move items through MoveSelectedSchools, which emits chosenChanged. The chosen
 * accessors read ListView2 in its order. Each item keeps its unit code under kItemDataRole in
 * column 0. With counts, column 0 also shows the count and the name moves to column 1. Editing a
 * count takes two steps: ListView1DblClick stores the shown count under kOldCountRole and makes
 * the item editable, and ListView1Edited, reached through itemChanged, checks the new text against
 * that value and then clears it. RefreshSchoolCounts overwrites every count from the database.
 */
#include "gradestats/SchoolPicker.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/OpenEditors.h"
#include "gradestats/SchoolFigures.h"
#include "platform/ChineseOrder.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

// Holds an item's count from before editing. Its presence marks the item as being edited, so
// ListView1Edited ignores item changes made at any other time.
constexpr int kOldCountRole = Qt::UserRole + 2;

QToolButton* moveButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    return button;
}

QTreeWidget* schoolList(const QString& name, const QStringList& headers, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    // The count column is 48 wide only when there are two columns; the name column is always the
    // last one, at 176.
    if (headers.size() > 1)
        list->setColumnWidth(0, 48);
    list->setColumnWidth(headers.size() - 1, 176);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

} // namespace

SchoolPicker::SchoolPicker(bool withCounts, QWidget* parent)
    : QWidget(parent), withCounts_(withCounts), images_(ClassTreeImageList()) {
    setObjectName("SchoolPicker");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new QLabel(QStringLiteral("选择参与统计的学校"), this));
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    const QString count = QStringLiteral("人数");
    ListView1 = schoolList("ListView1", withCounts ? QStringList{count, "学校名称"} : QStringList{"学校名称"}, this);
    ListView2 = schoolList("ListView2",
                           withCounts ? QStringList{count, "已选参与统计学校"} : QStringList{"已选参与统计学校"}, this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    SpeedButton1 = moveButton("SpeedButton1", ">", this);
    SpeedButton2 = moveButton("SpeedButton2", ">>", this);
    SpeedButton3 = moveButton("SpeedButton3", "<", this);
    SpeedButton4 = moveButton("SpeedButton4", "<<", this);
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        buttons->addWidget(b);
    buttons->addStretch();
    row->addWidget(ListView1, 1);
    row->addLayout(buttons);
    row->addWidget(ListView2, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { MoveSelectedSchools(ListView1, ListView2); });
    // ">>" selects everything and then takes the same path as ">".
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        ListView1->selectAll();
        MoveSelectedSchools(ListView1, ListView2);
    });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { MoveSelectedSchools(ListView2, ListView1); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        ListView2->selectAll();
        MoveSelectedSchools(ListView2, ListView1);
    });
    if (!withCounts)
        return;
    // The edit handlers are connected only with counts, and each acts on the list it came from.
    for (QTreeWidget* list : {ListView1, ListView2}) {
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] { ListView1DblClick(list); });
        connectGuarded(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (column == 0)
                ListView1Edited(item);
        });
    }
}

QTreeWidgetItem* SchoolPicker::addSchool(QTreeWidget* list, const QString& code, const QString& name) {
    auto* item = new QTreeWidgetItem(list);
    if (withCounts_)
        item->setText(0, QStringLiteral("0"));
    item->setText(nameColumn(), name);
    // The code sits on column 0 in both layouts, so every reader of the code uses column 0.
    item->setData(0, kItemDataRole, code);
    setItemImage(item, images_, 0);
    return item;
}

void SchoolPicker::FillSchoolList(const QSqlDatabase& connection, QTreeWidget* list, int unitKind) {
    if (!list || !connection.isOpen())
        return;
    // Kinds 1 and 2 are used as they are; any other kind, 0 included, queries CodeKind -1.
    const int kind = unitKind == 1 ? 1 : unitKind == 2 ? 2 : -1;
    QSqlQuery q = db::run(connection,
                          QStringLiteral("Select UnitCode, UnitCode_c From XClassStru Where CodeKind=:Kind Order By "
                                         "UnitCode_c Collate %1")
                              .arg(QLatin1String(chinese_order::kCollation)),
                          {{"Kind", kind}});
    bool first = true;
    const QSignalBlocker block(list);
    while (q.next()) {
        // The list is cleared only once a first row has arrived, so an empty result leaves the old
        // items.
        if (first)
            list->clear();
        first = false;
        addSchool(list, q.value(0).toString(), q.value(1).toString());
    }
}

void SchoolPicker::MoveSelectedSchools(QTreeWidget* from, QTreeWidget* to) {
    QList<QTreeWidgetItem*> selected;
    int firstIndex = -1;
    // The items are collected in list order, so they keep their relative order at the end of the
    // other list.
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        if (from->topLevelItem(i)->isSelected()) {
            if (firstIndex < 0)
                firstIndex = i;
            selected << from->topLevelItem(i);
        }
    if (selected.isEmpty())
        return;
    {
        const QSignalBlocker blockTo(to);
        for (QTreeWidgetItem* item : selected)
            to->addTopLevelItem(item->clone());
    }
    // Deleting the originals removes them from the list they were in; only their clones remain in
    // the other list.
    qDeleteAll(selected);
    from->clearSelection();
    if (from->topLevelItemCount() > 0) {
        // The item now at the first moved one's place is selected, or the last item if the moved
        // ones were at the end. For example, with five items, moving those at 3 and 4 leaves
        // three, and min(3, 2) selects index 2.
        QTreeWidgetItem* item = from->topLevelItem(qMin(firstIndex, from->topLevelItemCount() - 1));
        from->setCurrentItem(item);
        item->setSelected(true);
    }
    emit chosenChanged();
}

void SchoolPicker::RefreshSchoolCounts(const QSqlDatabase& connection, const QString& gradeTableName) {
    if (!withCounts_)
        return;
    // Everything is read once, and each item's count then comes from these reads.
    const gradestats::ClassList classes = gradestats::ReadClasses(connection);
    const QSet<qlonglong> examClasses = gradestats::ExamClassIds(connection, gradeTableName);
    const QHash<qlonglong, gradestats::Enrolment> enrolments = gradestats::ReadEnrolments(connection);
    for (QTreeWidget* list : {ListView1, ListView2}) {
        const QSignalBlocker block(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            const QString code = item->data(0, kItemDataRole).toString();
            const gradestats::Enrolment e = gradestats::EnrolmentOf(
                enrolments, gradestats::IdsOf(gradestats::ClassesUnder(classes, code, &examClasses)));
            // The count is the own intake still present plus its exits; pupils who came in (s1)
            // are left out. A typed count is overwritten.
            item->setText(0, QString::number(e.s0 + e.x));
        }
    }
}

void SchoolPicker::ListView1DblClick(QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    // Items without a code cannot be edited.
    if (!withCounts_ || !item || item->data(0, kItemDataRole).isNull())
        return;
    {
        const QSignalBlocker block(list);
        item->setData(0, kOldCountRole, item->text(0));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (list->isVisible())
        list->editItem(item, 0);
}

void SchoolPicker::ListView1Edited(QTreeWidgetItem* item) {
    const QVariant old = item->data(0, kOldCountRole);
    // No stored count means no editing was started with a double click, so the change is ignored.
    if (!old.isValid())
        return;
    QTreeWidget* list = item->treeWidget();
    // finish always clears the stored count and the editable flag. With signals blocked, restoring
    // the old text does not call this method again.
    auto finish = [&](bool restore) {
        const QSignalBlocker block(list);
        if (restore)
            item->setText(0, old.toString());
        item->setData(0, kOldCountRole, QVariant());
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    };
    // A count typed in full-width forms is the number it stands for.
    const QString text = asciiNumberForms(item->text(0)).trimmed();
    // A retyped equal value, such as "３０" for "30", puts back the stored text.
    if (text == old.toString())
        return finish(true);
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // The value must fit in an int; negatives inside that range pass.
    if (!ok || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        showInfo(this, QStringLiteral("只能为数字！"));
        open_edits::refuseHandedValue(); // a command that asked for the value goes no further
        return finish(true);
    }
    if (value >= 10001 &&
        showMessageBox(this, QStringLiteral("提示"),
                       QStringLiteral("设置的参考学生大于10000，是否真的设置大于10000的值?"), MsgIcon::Information,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return finish(true);
    finish(false);
    const QSignalBlocker block(list);
    // The number is written in its plain form: " ０１２" becomes "12".
    item->setText(0, QString::number(value));
}

int SchoolPicker::chosenCount() const {
    return ListView2->topLevelItemCount();
}

QStringList SchoolPicker::chosenCodes() const {
    QStringList codes;
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        codes << ListView2->topLevelItem(i)->data(0, kItemDataRole).toString();
    return codes;
}

QStringList SchoolPicker::chosenNames() const {
    QStringList names;
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        names << ListView2->topLevelItem(i)->text(nameColumn());
    return names;
}

QStringList SchoolPicker::chosenCounts() const {
    QStringList counts;
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        counts << (withCounts_ ? ListView2->topLevelItem(i)->text(0) : QString());
    return counts;
}
