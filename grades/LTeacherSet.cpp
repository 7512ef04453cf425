/*
 * Builds the teacher list dialog, where each change is written to the teacher connection at once
 * rather than when the dialog closes. The toolbar and the context menu both lead to AddClick,
 * EditClick and DeleteClick. Each list item keeps its teacher's cid under kCidRole. An item
 * without one is the read-only "没有教师。" placeholder, which FormCreate and DeleteClick add when the
 * list empties and AddClick removes. Renaming uses the list's in-place editor: AddClick and
 * EditClick record OldCaption and editing_ before opening it, and the delegate's closeEditor
 * signal passes the result to CaptionEdited.
 */
#include "grades/LTeacherSet.h"

#include "common/core/AfterEvent.h"
#include "common/core/CommandGuard.h"
#include "common/core/SharedRoutines.h"
#include "grades/TeacherCodes.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "ui_LTeacherSet.h"

#include <QFile>
#include <QMenu>
#include <QStyle>

namespace grades {

TLTeacherSetF* LTeacherSetF = nullptr;

namespace {

// The item data role holding a teacher's cid; an item without this data is the placeholder.
constexpr int kCidRole = Qt::UserRole;

// Returns the teacher connection, or an invalid database while LDmlF does not exist; FormCreate
// checks validity before reading.
QSqlDatabase dataOf() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

} // namespace

TLTeacherSetF::TLTeacherSetF(QWidget* parent) : FormBase(this, &LTeacherSetF, parent) {
    struct Tool {
        const char* name;
        const char* hint;
        void (TLTeacherSetF::*handler)();
        QStyle::StandardPixmap image;
    };
    // Each entry becomes one toolbar action, named after its button and connected through
    // connectGuarded to its handler.
    const Tool tools[] = {{"ToolButton1", "新增教师", &TLTeacherSetF::AddClick, QStyle::SP_FileIcon},
                          {"ToolButton2", "修改教师", &TLTeacherSetF::EditClick, QStyle::SP_FileDialogDetailedView},
                          {"ToolButton3", "删除教师", &TLTeacherSetF::DeleteClick, QStyle::SP_TrashIcon}};
    for (const Tool& t : tools) {
        QAction* a = ui->ToolBar1->addAction(style()->standardIcon(t.image), QString());
        a->setObjectName(t.name);
        a->setToolTip(QString::fromUtf8(t.hint));
        connectGuarded(a, &QAction::triggered, this, t.handler);
    }
    ui->ToolBar1->addSeparator();
    QAction* help = ui->ToolBar1->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), QString());
    help->setObjectName("ToolButton4");
    help->setToolTip(QStringLiteral("帮助"));
    connect(help, &QAction::triggered, this, [this] {
        // Help opens only when LDmlF exists and its help file is on disk; otherwise the click does
        // nothing.
        if (markkeep::LDmlF && QFile::exists(markkeep::LDmlF->helpFile()))
            ShowHtmlHelp(this, markkeep::LDmlF->helpFile(), 0);
    });
    QAction* quit = ui->ToolBar1->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QString());
    quit->setObjectName("ToolButton5");
    quit->setToolTip(QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, &QDialog::reject);

    PopupMenu1 = new QMenu(this);
    QAction* n1 = PopupMenu1->addAction(QStringLiteral("新增教师(&N)"));
    n1->setObjectName("N1");
    n1->setShortcut(Qt::Key_Insert);
    QAction* m1 = PopupMenu1->addAction(QStringLiteral("删除教师(&M)"));
    m1->setObjectName("M1");
    m1->setShortcut(Qt::Key_Delete);
    // The shortcuts work in the list; an open caption editor takes its own Delete key first.
    for (QAction* a : {n1, m1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ui->ListView1->addAction(a);
    }
    connectGuarded(n1, &QAction::triggered, this, &TLTeacherSetF::AddClick);
    connectGuarded(m1, &QAction::triggered, this, &TLTeacherSetF::DeleteClick);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos)); });
    // A reverted edit (RevertModelCache, as Escape gives) skips CaptionEdited; any other close of
    // the editor passes the new text to it.
    connect(ui->ListView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint != QAbstractItemDelegate::RevertModelCache)
                    runGuardedInEvent(this, [this] { CaptionEdited(); });
                editing_ = nullptr;
            });
    // Double-clicking an item renames it, as the edit button does.
    connect(ui->ListView1, &QListWidget::itemDoubleClicked, this,
            [this] { runGuarded(this, [this] { EditClick(); }); });
    ui->StatusBar1->showMessage(QStringLiteral("准备。"));
    runGuarded(this, [this] { FormCreate(); });
}

TLTeacherSetF::~TLTeacherSetF() = default;

// Fills the list from LoadTeacherCodes and keeps the code prefix that AddClick passes to
// AddTeacherCode; with no valid connection the list stays empty, without even the placeholder.
void TLTeacherSetF::FormCreate() {
    const QSqlDatabase connection = dataOf();
    if (!connection.isValid())
        return;
    CodePrefix = TeacherCodePrefix(connection);
    for (const TeacherCode& t : LoadTeacherCodes(connection)) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirHomeIcon), t.name, ui->ListView1);
        item->setData(kCidRole, t.cid);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (ui->ListView1->count() == 0)
        AddPlaceholder();
    ShowCount();
}

// The placeholder can be selected but not edited, and it has no cid, so EditClick, DeleteClick and
// CaptionEdited all pass over it.
void TLTeacherSetF::AddPlaceholder() {
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxInformation),
                                     QStringLiteral("没有教师。"), ui->ListView1);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TLTeacherSetF::ShowCount() {
    // The count comes from the table rather than from the list, so the placeholder is never
    // counted.
    const int count = db::scalar(dataOf(), "SELECT COUNT(*) FROM CTeacherCode").toInt();
    ui->StatusBar1->showMessage(QStringLiteral("共有 [") + QString::number(count) + QStringLiteral("] 位教师。"));
}

// The teacher is stored before it appears in the list; the new item then opens in the editor, so
// its first caption edit goes through CaptionEdited like any rename.
void TLTeacherSetF::AddClick() {
    const QString name = markkeep::MakeUniqueCaption(QStringLiteral("新教师"), ui->ListView1);
    const TeacherCode teacher = AddTeacherCode(dataOf(), name, CodePrefix);
    // A first row without a cid is the placeholder, which only stands in an otherwise empty list.
    if (ui->ListView1->count() > 0 && !ui->ListView1->item(0)->data(kCidRole).isValid())
        delete ui->ListView1->takeItem(0);
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirHomeIcon), name, ui->ListView1);
    item->setData(kCidRole, teacher.cid);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ShowCount();
    ui->ListView1->setCurrentItem(item);
    // Setting OldCaption lets an emptied caption fall back to the generated name.
    OldCaption = name;
    editing_ = item;
    ui->ListView1->editItem(item);
}

void TLTeacherSetF::EditClick() {
    QListWidgetItem* item = ui->ListView1->currentItem();
    if (!item || !item->isSelected() || !item->data(kCidRole).isValid())
        return;
    OldCaption = item->text();
    editing_ = item;
    ui->ListView1->editItem(item);
}

// Runs when the caption editor closes: an emptied caption is put back to OldCaption, and only a
// changed caption is written through RenameTeacherCode.
void TLTeacherSetF::CaptionEdited() {
    QListWidgetItem* item = editing_;
    // The item must still be in the list (row is -1 otherwise) and must be a teacher rather than
    // the placeholder.
    if (!item || ui->ListView1->row(item) < 0 || !item->data(kCidRole).isValid())
        return;
    if (item->text().isEmpty()) {
        item->setText(OldCaption);
        return;
    }
    if (item->text() != OldCaption)
        RenameTeacherCode(dataOf(), item->data(kCidRole).toString(), item->text());
}

void TLTeacherSetF::DeleteClick() {
    QListWidgetItem* item = ui->ListView1->currentItem();
    if (!item || !item->isSelected() || !item->data(kCidRole).isValid())
        return;
    const QString cid = item->data(kCidRole).toString();
    // A teacher that TeacherCodeUsed reports as used is refused before the confirmation question
    // is asked.
    if (TeacherCodeUsed(dataOf(), cid)) {
        showInfo(this, QStringLiteral("教师 [") + item->text() + QStringLiteral("] 已在考试中使用过，不能删除！"));
        return;
    }
    if (showMessageBox(this, QStringLiteral("提示"),
                       QStringLiteral("真的要删除教师 [") + item->text() + QStringLiteral("] 吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The record is deleted before the item; a list left empty gets its placeholder back.
    DeleteTeacherCode(dataOf(), cid);
    delete item;
    if (ui->ListView1->count() == 0)
        AddPlaceholder();
    ShowCount();
}

} // namespace grades
