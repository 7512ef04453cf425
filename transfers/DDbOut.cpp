/*
 * Lets the user move classes from the list of all classes (ListView1) into the chosen list
 * (ListView2), by buttons or by drag. It then writes the chosen classes into one protected
 * transfer file, or writes one file per school into a chosen folder. Both exports run behind the
 * progress window through runExport and the transfers export functions. The window reads the data
 * database path and the transfer password through dml(), so it needs rollkeep::LDmlF to be set.
 */
#include "transfers/DDbOut.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "common/core/FormImages.h"
#include "common/core/ListDrag.h"
#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "rollkeep/base/LDml.h"
#include "transfers/TransferExport.h"
#include "transfers/TransferFile.h"

#include "ui_DDbOut.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

TDDbOutF* DDbOutF = nullptr;

namespace {
// Valid only while rollkeep::LDmlF is set.
rollkeep::TLDmlF& dml() {
    return *rollkeep::LDmlF;
}

// Runs an export behind the progress window: a target the programs may not write is refused with the text the file
// choices show, any other failure is reported as failed. True when the export is done.
bool runExport(QWidget* owner, const QString& text, const QString& failed, const std::function<void(Progress&)>& work) {
    try {
        runLongWork(owner, text, work);
    } catch (const data_files::RefusedWrite& refused) {
        showInfo(owner, refused.text());
        return false;
    } catch (const std::exception& e) {
        showFailure(owner, failed, error_log::causeOf(e));
        return false;
    }
    return true;
}
} // namespace

TDDbOutF::TDDbOutF(QWidget* parent) : FormBase(this, &DDbOutF, parent) {
    // Fixed at the size the form was laid out with.
    setFixedSize(size());
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2}) {
        // The viewports are filtered so that eventFilter can turn a drag between the two lists
        // into MoveSelectedItems.
        list->viewport()->installEventFilter(this);
        list->setDragDropMode(QAbstractItemView::DragDrop);
    }
    ui->pnlProgress->hide();
    // SpeedButton2 and 3 move the selected or all classes into the chosen list; SpeedButton4 and 5
    // move them back.
    connectGuarded(ui->SpeedButton2, &QToolButton::clicked, this,
                   [this] { MoveSelectedItems(ui->ListView1, ui->ListView2); });
    connectGuarded(ui->SpeedButton3, &QToolButton::clicked, this,
                   [this] { MoveSelectedItems(ui->ListView1, ui->ListView2, true); });
    connectGuarded(ui->SpeedButton4, &QToolButton::clicked, this,
                   [this] { MoveSelectedItems(ui->ListView2, ui->ListView1); });
    connectGuarded(ui->SpeedButton5, &QToolButton::clicked, this,
                   [this] { MoveSelectedItems(ui->ListView2, ui->ListView1, true); });
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, &TDDbOutF::SpeedButton1Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDbOutF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDbOutF::Button2Click);
    connectGuarded(ui->Button4, &QPushButton::clicked, this, &TDDbOutF::Button4Click);
    connectGuarded(ui->Edit1, &QLineEdit::textChanged, this, &TDDbOutF::Edit1Change);
    if (rollkeep::LDmlF) {
        runGuarded(this, [this] { LoadClassList(); });
        ui->DirectoryListBox1->setText(QDir::toNativeSeparators(dml().DBOutDir));
    }
    // The default name is 学籍OUT, today as yyyy-MM-dd and .mdb; targetFile keeps that extension.
    ui->Edit1->setText("学籍OUT" + appclock::today().toString("yyyy-MM-dd") + ".mdb");
    updateButton1();
    // Escape asks first only while any class is chosen.
    askBeforeEscape(this, [this] { return ui->ListView2->topLevelItemCount() > 0; });
}

TDDbOutF::~TDDbOutF() {
    FreeListItemData(ui->ListView1);
    FreeListItemData(ui->ListView2);
}

void TDDbOutF::LoadClassList() {
    const QSqlDatabase connection = dml().ADOConnTeacher();
    const QList<QIcon> images = ClassTreeImageList();
    QSqlQuery schools =
        db::run(connection, "Select UnitCode, UnitCode_c from XClassStru where CodeKind=-1 order by UnitCode_c");
    while (schools.next()) {
        // Each school's code range selects its classes; a class is listed once per school whose
        // range holds it, shown as school name, colon, class name.
        const UnitCodeRange school = unitCodeRange(schools.value(0).toString(), "School");
        QSqlQuery classes = db::run(connection,
                                    "Select ID, UnitCode, ParentCode, CodeLevel, CodeKind, UnitCode_c from "
                                    "XClassStru where (CodeKind=1) and " +
                                        school.condition + " order by UnitCode_c",
                                    school.values);
        while (classes.next()) {
            auto item =
                new QTreeWidgetItem(ui->ListView1, {schools.value(1).toString() + ":" + classes.value(5).toString()});
            // The node info is what later gives Button1Click the item's unit code through
            // nodeInfo.
            auto info = std::make_shared<TClassTreeNodeInfo>();
            info->ID = classes.value(0).toInt();
            info->UnitCode = classes.value(1).toString();
            info->ParentCode = classes.value(2).toString();
            info->CodeLevel = classes.value(3).toInt();
            info->CodeKind = classes.value(4).toInt();
            setNodeInfo(item, info);
            setItemImage(item, images, ClassTreeImageIndex(1));
        }
    }
}

void TDDbOutF::LoadSchoolList(QStringList& list) {
    list.clear();
    QSqlQuery q = db::run(dml().ADOConnTeacher(),
                          "Select UnitCode, UnitCode_c from XClassStru where CodeKind=-1 order by UnitCode_c");
    // The name is everything after the first '=', so a name that holds '=' survives the split in
    // Button4Click.
    while (q.next())
        list << q.value(0).toString() + "=" + q.value(1).toString();
}

void TDDbOutF::MoveSelectedItems(QTreeWidget* source, QTreeWidget* target, bool all) {
    // Collected first, because taking items out while walking the list would shift the indexes.
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < source->topLevelItemCount(); ++i)
        if (all || source->topLevelItem(i)->isSelected())
            items << source->topLevelItem(i);
    for (QTreeWidgetItem* item : items) {
        source->takeTopLevelItem(source->indexOfTopLevelItem(item));
        // Deselected so that moved items do not arrive selected and go straight back with the next
        // button.
        item->setSelected(false);
        target->addTopLevelItem(item);
    }
    updateButton1();
}

QString TDDbOutF::targetFile() const {
    // A transfer file always ends in ".mdb": another extension is replaced, a missing one added.
    QString path = QDir(QDir::fromNativeSeparators(ui->DirectoryListBox1->text())).filePath(ui->Edit1->text());
    // Only a dot after the last '/' counts: for folder /x.y and name out, no dot is cut and the
    // path becomes /x.y/out.mdb, while name a.txt gives a.mdb.
    const qsizetype dot = path.lastIndexOf('.');
    if (dot > path.lastIndexOf('/'))
        path.truncate(dot);
    return path + ".mdb";
}

bool TDDbOutF::eventFilter(QObject* watched, QEvent* event) {
    // A drag between the two lists that filterListDrag handles ends the event here; any other
    // event goes to the base filter.
    return filterListDrag(watched, event, ui->ListView1, ui->ListView2,
                          [this](QTreeWidget* from, QTreeWidget* to) {
                              runGuarded(this, [&] { MoveSelectedItems(from, to); });
                          }) ||
           FormBase::eventFilter(watched, event);
}

void TDDbOutF::updateButton1() {
    // Needs at least one chosen class and a non-empty file name.
    ui->Button1->setEnabled(ui->ListView2->topLevelItemCount() > 0 && !ui->Edit1->text().isEmpty());
}

void TDDbOutF::Edit1Change() {
    updateButton1();
}

void TDDbOutF::SpeedButton1Click() {
    const QString folder = chooseFolder(this, "选择转出数据存放目录", ui->DirectoryListBox1->text());
    // Cancelling the chooser keeps the folder already shown.
    if (!folder.isEmpty())
        ui->DirectoryListBox1->setText(QDir::toNativeSeparators(folder));
}

void TDDbOutF::Button1Click() {
    // Items without node info are skipped.
    QStringList codes;
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i)
        if (ClassNodeInfoPtr info = nodeInfo(ui->ListView2->topLevelItem(i)))
            codes << info->UnitCode;
    // The export reads the data database by its file path.
    const QString source = dml().dataDatabasePath();
    const QString target = targetFile();
    const QString password = transfers::transferPassword(dml().SystemDir);
    const bool photos = ui->CheckBox1->isChecked();
    // The install's own folder for transfer files is made again when it was removed; when it cannot be, no retry helps.
    if (!makeWorkingFolderOf(this, target, dml().DBOutDir))
        return;
    if (!runExport(this, "正在转出数据，请稍候……", "数据转出失败！请重试。", [&](Progress& progress) {
            transfers::exportClasses(source, codes, target, password, photos, transfers::progressHooks(progress));
        }))
        return;
    showInfo(this, "已成功转出用户数据！");
    // The window closes only after a successful export; a failure keeps the choices for another
    // try.
    close();
}

void TDDbOutF::Button2Click() {
    close();
}

void TDDbOutF::Button4Click() {
    // Exports every school in the data, whatever the two lists hold.
    const QString folder = chooseFolder(this, "选择转出学校数据存放文件夹", ui->DirectoryListBox1->text());
    if (folder.isEmpty())
        return;
    QStringList list;
    LoadSchoolList(list);
    QList<transfers::SchoolEntry> schools;
    for (const QString& entry : list)
        schools << transfers::SchoolEntry{entry.section('=', 0, 0), entry.section('=', 1)};
    // With no school there is no export and no message.
    if (schools.isEmpty())
        return;
    const QString source = dml().dataDatabasePath();
    const QString password = transfers::transferPassword(dml().SystemDir);
    const bool photos = ui->CheckBox1->isChecked();
    if (!runExport(this, "正在转出学校数据，请稍候……", "转出学校数据失败！请重试。", [&](Progress& progress) {
            // One step per school: progressHooks advances the bar by one for each school's item
            // report.
            progress.setMaximum(int(schools.size()));
            transfers::exportSchools(source, schools, folder, password, photos, transfers::progressHooks(progress));
        }))
        return;
    // The window stays open after the per-school export.
    showInfo(this, "已成功转出所有学校数据！");
}
