/*
 * Graduates classes in two steps. FormCreate lists the classes due to graduate today in ListView1,
 * and the user moves them to ListView2 with the buttons or by dragging between the lists. Button2
 * asks for confirmation, turns to Step2 and calls runGraduation, which graduates the classes on a
 * worker thread while the log and the progress bar follow. done refuses to close the dialog until
 * the run is over.
 */
#include "roll/LClsOver.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/LongWork.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "ui_LClsOver.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QScopeGuard>
#include <QStyle>
#include <atomic>

TLClsOverF* LClsOverF = nullptr;

namespace {

// The placeholder line carries no node info, and that is how the moves tell it apart from a class.
const char* kNoClass = "当前没有可毕业的班级！";

// The window's image list: 0 a class, 1 the placeholder line.
QList<QIcon> listImages(const QWidget* window) {
    return {imageAt(ClassTreeImageList(), 2), window->style()->standardIcon(QStyle::SP_MessageBoxInformation)};
}

// The node info, with ID and CodeKind 1, marks the item as a class, and moving an item carries it
// along.
QListWidgetItem* classItem(QListWidget* list, const QList<QIcon>& images, const QString& caption, int id) {
    auto* item = new QListWidgetItem(caption, list);
    setItemImage(item, images, 0);
    auto info = std::make_shared<TClassTreeNodeInfo>();
    info->ID = id;
    info->CodeKind = 1;
    setNodeInfo(item, std::move(info));
    return item;
}

} // namespace

TLClsOverF::TLClsOverF(QWidget* parent) : FormBase(this, &LClsOverF, parent) {
    setObjectName("LClsOverF");
    ListView1 = ui->ListView1;
    ListView2 = ui->ListView2;
    setFixedSize(sizeHint().expandedTo(QSize(560, 420)));
    // Tag 1 marks the move-all buttons: their clicks select the whole list before moving.
    ui->SpeedButton2->setProperty("Tag", 1);
    ui->SpeedButton4->setProperty("Tag", 1);
    // Drag and drop events go to a list's viewport, so the filter watches the viewports.
    for (QListWidget* list : {ListView1, ListView2})
        list->viewport()->installEventFilter(this);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, &TLClsOverF::SpeedButton1Click);
    connectGuarded(ui->SpeedButton2, &QToolButton::clicked, this, &TLClsOverF::SpeedButton1Click);
    connectGuarded(ui->SpeedButton3, &QToolButton::clicked, this, &TLClsOverF::SpeedButton4Click);
    connectGuarded(ui->SpeedButton4, &QToolButton::clicked, this, &TLClsOverF::SpeedButton4Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TLClsOverF::Button2Click);
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TLClsOverF::Button3Click);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &TLClsOverF::Button3Click);
    runGuarded(this, [this] { FormCreate(); });
}

TLClsOverF::~TLClsOverF() = default;

void TLClsOverF::FormCreate() {
    HourglassCursor hourglass;
    ui->PageControl1->setCurrentWidget(ui->Step1);
    const QList<QIcon> images = listImages(this);
    const TLDmlBase* dml = sharedDml();
    const QList<GraduationClass> classes =
        dml ? classesDueToGraduate(dml->ADOConnTeacher(), appclock::today()) : QList<GraduationClass>();
    // Classes of several schools often have the same name: each is shown with its school.
    for (const GraduationClass& c : classes)
        classItem(ListView1, images, ClassWithSchool(c.school, c.caption), c.id);
    if (classes.isEmpty())
        setItemImage(new QListWidgetItem(QString::fromUtf8(kNoClass), ListView1), images, 1);
}

void TLClsOverF::MoveSelectedItems(QListWidget* source, QListWidget* target) {
    // There is nothing to move from an empty list or from one holding only the placeholder.
    if (source->count() == 0 || !nodeInfo(source->item(0)))
        return;
    const QList<QIcon> images = listImages(this);
    // In list order, whatever order the user selected them in.
    QList<QListWidgetItem*> moving;
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected() && nodeInfo(source->item(i)))
            moving << source->item(i);
    // Each item is recreated in the target with the same text and shared node info, and then the
    // original is deleted, which also removes it from the source list.
    for (QListWidgetItem* item : moving) {
        auto* copy = new QListWidgetItem(item->text(), target);
        setItemImage(copy, images, 0);
        setNodeInfo(copy, nodeInfo(item));
        delete item;
    }
    ui->Button2->setEnabled(ListView2->count() > 0);
}

void TLClsOverF::SpeedButton1Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ListView1->selectAll();
    MoveSelectedItems(ListView1, ListView2);
}

void TLClsOverF::SpeedButton4Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ListView2->selectAll();
    MoveSelectedItems(ListView2, ListView1);
}

// A list takes drops from the other list only; a drop moves the other list's selection.
bool TLClsOverF::eventFilter(QObject* watched, QEvent* event) {
    QListWidget* target = watched == ListView1->viewport()   ? ListView1
                          : watched == ListView2->viewport() ? ListView2
                                                             : nullptr;
    const QEvent::Type type = event->type();
    if (!target || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return FormBase::eventFilter(watched, event);
    QListWidget* other = target == ListView1 ? ListView2 : ListView1;
    auto* drop = static_cast<QDropEvent*>(event);
    // Drags from anywhere but the other list, including drags within the same list, are ignored
    // and the event is consumed.
    if (drop->source() != other) {
        drop->ignore();
        return true;
    }
    // DragEnter and DragMove are only accepted; the items move on the Drop itself.
    if (type == QEvent::Drop)
        runGuarded(this, [&] { MoveSelectedItems(other, target); });
    // The items are moved here; the list the drag came from must not take them away again.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

void TLClsOverF::Button2Click() {
    QList<GraduationClass> classes;
    QStringList captions;
    // The captions of every item go into the question, but only items with node info become
    // classes, with their school left empty.
    for (int i = 0; i < ListView2->count(); ++i) {
        captions << ListView2->item(i)->text();
        if (const ClassNodeInfoPtr info = nodeInfo(ListView2->item(i)))
            classes.append({info->ID, ListView2->item(i)->text(), {}});
    }
    if (classes.isEmpty())
        return;
    const QString question = "真的要将班级\r\n\n[" + captions.join(',') + "]\r\n\n毕业吗？";
    if (showMessageBox(this, QStringLiteral("提示"), question, MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::No)
        return;
    ui->PageControl1->setCurrentWidget(ui->Step2);
    runGraduation(classes);
}

// The classes graduate on a worker thread, one transaction each, while the log and the bar follow them here. An
// error ends the run: the class it struck is left as it was, the ones before it stay graduated.
void TLClsOverF::runGraduation(const QList<GraduationClass>& classes) {
    HourglassCursor hourglass;
    running_ = true;
    // The guard runs on every exit, including an error or a missing data module; it clears
    // running_ and enables Button6 so the dialog can be closed.
    const auto enableClose = qScopeGuard([this] {
        running_ = false;
        ui->Button6->setEnabled(true);
    });
    const TLDmlBase* dml = sharedDml();
    if (!dml)
        return;
    const QString path = dml->dataDatabasePath();
    const QDate today = appclock::today();
    // The worker counts a class as started before graduating it and as finished after, and follow
    // replays both counts into the log on this thread. E.g. with begun 2 and done 1 and nothing
    // shown yet, it writes the first class's start line, its 完成！, and then the second class's
    // start line.
    std::atomic<int> started{0}; // classes begun
    std::atomic<int> finished{0};
    int startShown = 0, finishShown = 0;
    auto follow = [&](const Progress& progress) {
        QPlainTextEdit* memo = ui->Memo1;
        const int begun = started.load(), done = finished.load();
        while (finishShown < done || startShown < begun) {
            if (startShown == finishShown) {
                memo->appendPlainText("正在对班级 [" + classes[startShown].caption + "] 进行毕业处理……………");
                ++startShown;
                continue;
            }
            memo->moveCursor(QTextCursor::End);
            memo->insertPlainText(QStringLiteral("完成！"));
            memo->appendPlainText(QStringLiteral("----"));
            ++finishShown;
        }
        // A maximum of at least 1 keeps the bar from turning into a busy indicator for a class
        // with no students, whose value then stays 0.
        ui->ProgressBar1->setMaximum(std::max(progress.maximum(), 1));
        ui->ProgressBar1->setValue(progress.maximum() > 0 ? progress.value() : 0);
    };
    try {
        runWhileHandlingEvents(
            [&](Progress& progress) {
                // The worker opens its own connection from the database path, because a Qt
                // database connection may only be used by the thread that created it.
                WorkerConnection connection(path);
                if (!connection.database().isOpen())
                    throw DbError(connection.error());
                const ClassGraduation graduation(connection.database());
                for (const GraduationClass& c : classes) {
                    progress.setValue(0);
                    progress.setMaximum(graduation.studentCount(c.id));
                    started.fetch_add(1);
                    // The bar's value ends at the count that graduate returns, measured against
                    // the maximum from studentCount.
                    progress.setValue(graduation.graduate(c.id, today));
                    finished.fetch_add(1);
                }
            },
            follow);
    } catch (const std::exception& e) {
        // The error is shown and the success message is skipped.
        showApplicationError(this, e);
        return;
    }
    showMessageBox(this, QStringLiteral("提示"), QStringLiteral("班级毕业处理完成！"), MsgIcon::Information);
}

void TLClsOverF::Button3Click() {
    close();
}

// Close requests and Escape reach done through reject, so while running_ is set the dialog stays
// open.
void TLClsOverF::done(int result) {
    if (!running_)
        FormBase::done(result);
}
