/*
 * Runs the statistics centre window, in which each result tab is a page, dataset, model and grid
 * tied together by the number in their object names. The tab helpers find a tab's dataset and grid
 * through the page's "tag" property, and takeCurrent keeps CurrentDataSet and CurrentGrid on the
 * active tab. BuildTotal hands a statistic to a worker thread and keeps the centre and the calling
 * wizard from being used or closed until it ends, then fills or removes the new tab. Opening reads
 * a .QKT file into a new tab; saving, printing and exporting act on the active tab.
 */
#include "common/stats/TotalsFrame.h"

#include "common/core/CommandGuard.h"
#include "common/core/GridColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/LongWork.h"
#include "common/core/SharedRoutines.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include "ui_TotalsFrame.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The filter is shared by the open and save dialogs.
const char* const kTotalFileFilter = "统计表文件(*.QKT)";
const char* const kNothingToPrint = "没有可打印的数据！";
const char* const kNothingToExport = "没有可导出的数据！";
const char* const kDamagedFile = "统计表文件 %1 已损坏或格式不对，不能打开！";
const char* const kUnsavedFile = "统计表文件 %1 不能保存！";

// Keeps a window open while a statistic runs: the window system's close is refused.
class CloseBlocker : public QObject {
public:
    using QObject::QObject;
    // Only Close events are stopped; ignoring the event and returning true keep the window open,
    // while all other events pass on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

namespace {

// A tab caption as the tab bar shows it: an '&' is a letter, not a mnemonic.
QString tabText(const QString& caption) {
    // A caption "A&B" becomes "A&&B", which the tab bar shows as "A&B".
    return QString(caption).replace('&', QStringLiteral("&&"));
}

// A rank or row-number column of a statistic ("名次", "班级名次", "语文积分名次", "序号"): a total of it means nothing.
bool isRankOrRowNumber(const QString& field) {
    // The test is on the ending, so "班级名次" and "语文积分名次" match as well as "名次"; "序号" must match
    // exactly.
    return field.endsWith(QStringLiteral("名次")) || field == QStringLiteral("序号");
}

// A statistic prints as its table under its title: the generator's placeholder texts of the page header and footer
// are left out (texts the user set stay), and rank and row-number columns are not totalled.
void fitLayoutToStatistic(TRepInfo& info) {
    // A fresh TRepInfo given the generator's defaults holds the placeholder texts; a header or
    // footer equal to them counts as one the user never set.
    TRepInfo defaults;
    TLRepGridF::SetDefaults(&defaults);
    if (info.PageHeaderText == defaults.PageHeaderText)
        info.PageHeaderText.clear();
    if (info.PageFooterText == defaults.PageFooterText)
        info.PageFooterText.clear();
    // The bound is taken from both lists, so a shorter TotalFieldsChecked is never indexed past
    // its end; "0" unchecks the total.
    for (int i = 0; i < info.TotalFields.size() && i < info.TotalFieldsChecked.size(); ++i)
        if (isRankOrRowNumber(info.TotalFields[i]))
            info.TotalFieldsChecked[i] = QStringLiteral("0");
}

} // namespace

TTotalsFrame::TTotalsFrame(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TTotalsFrame>()) {
    ui->setupUi(this);
    // Minimize and maximize buttons are added to the dialog's frame.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    PageControl1 = ui->PageControl1;
    StatusBar1 = ui->StatusBar1;
    // The tab widget stays hidden while there is no tab: addTab shows it, and removeTab hides it
    // when the last tab goes.
    PageControl1->hide();

    StatusPanel0 = new QLabel(QStringLiteral("就绪。"), StatusBar1);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(200);
    StatusBar1->addWidget(StatusPanel0);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    StatusBar1->addWidget(ProgressBar1, 1);

    // Each button is paired with a standard icon and its handler, so that one loop sets the icons
    // and connects the clicks.
    const struct {
        QToolButton* button;
        QStyle::StandardPixmap icon;
        void (TTotalsFrame::*handler)();
    } buttons[] = {
        {ui->ToolButton1, QStyle::SP_FileIcon, &TTotalsFrame::ToolButton1Click},
        {ui->ToolButton2, QStyle::SP_DialogOpenButton, &TTotalsFrame::ToolButton2Click},
        {ui->ToolButton3, QStyle::SP_DialogCloseButton, &TTotalsFrame::ToolButton3Click},
        {ui->ToolButton12, QStyle::SP_DialogDiscardButton, &TTotalsFrame::ToolButton12Click},
        {ui->ToolButton6, QStyle::SP_DialogSaveButton, &TTotalsFrame::ToolButton6Click},
        {ui->ToolButton8, QStyle::SP_FileDialogDetailedView, &TTotalsFrame::ToolButton8Click},
        {ui->ToolButton13, QStyle::SP_ArrowRight, &TTotalsFrame::ToolButton13Click},
        {ui->ToolButton10, QStyle::SP_DialogHelpButton, &TTotalsFrame::ToolButton10Click},
        {ui->ToolButton11, QStyle::SP_DialogCancelButton, &TTotalsFrame::ToolButton11Click},
    };
    for (const auto& b : buttons) {
        b.button->setIcon(style()->standardIcon(b.icon));
        connect(b.button, &QToolButton::clicked, this, b.handler);
    }

    // The actions get object names because setTabCommands finds them by those names.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->addAction("构建新统计(&N)…", this, &TTotalsFrame::ToolButton1Click)->setObjectName("PopupNew");
    PopupMenu1->addAction("打开统计表(&O)…", this, &TTotalsFrame::ToolButton2Click)->setObjectName("PopupOpen");
    PopupMenu1->addSeparator();
    PopupMenu1->addAction("关闭统计表(&C)", this, &TTotalsFrame::ToolButton3Click)->setObjectName("PopupClose");
    PopupMenu1->addAction("全部关闭(&A)", this, &TTotalsFrame::ToolButton12Click)->setObjectName("PopupCloseAll");
    PopupMenu1->addSeparator();
    PopupMenu1->addAction("保存统计表(&S)", this, &TTotalsFrame::ToolButton6Click)->setObjectName("PopupSave");
    PopupMenu1->addAction("打印统计表(&P)", this, &TTotalsFrame::ToolButton8Click)->setObjectName("PopupPrint");
    connect(PageControl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(PageControl1->mapToGlobal(at)); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &TTotalsFrame::PageControl1Change);

    // There is no tab yet, so close, save, print and export start disabled.
    setTabCommands(false);
    FillAvailableScreen(this);
}

TTotalsFrame::~TTotalsFrame() = default;

// ---- Tabs

QWidget* TTotalsFrame::AddTotalTab(const QString& caption, bool numbered) {
    return addTab(numbered ? MakeUniqueTabCaption(caption) : caption, new DataSet(this));
}

QWidget* TTotalsFrame::addTab(const QString& caption, DataSet* set) {
    // One number names all four objects of the tab and becomes the page's "tag", through which
    // tabDataSet and tabGrid find them again.
    const QString number = QString::number(TabCounter);
    // The window takes ownership of the dataset, including one read from a file.
    set->setParent(this);
    set->setObjectName("TotalDataSet" + number);
    set->setLogChanges(false);

    auto* page = new QWidget;
    page->setObjectName("TotalTabSheet" + number);
    page->setProperty("tag", TabCounter);
    // The raw caption is kept for MakeUniqueTabCaption and the save dialog; only the tab bar gets
    // the '&'-doubled text.
    page->setProperty("caption", caption);
    // The page joins the tab widget before its grid is made: a grid made inside it is styled once, where moving a
    // page with its grid into the tab widget would style the grid and its headers all over again.
    {
        // With signals blocked, PageControl1Change does not run for a page whose grid is not made
        // yet; takeCurrent below sets the current objects once it is.
        const QSignalBlocker block(PageControl1);
        PageControl1->addTab(page, tabText(caption));
        PageControl1->setCurrentWidget(page);
    }
    auto* model = new DataSetModel(set, this);
    model->setObjectName("TotalDataSource" + number);
    auto* grid = new QTableView(page);
    grid->setObjectName("TotalDBGrid" + number);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    // The new grid stays hidden until its rows are in; BuildTotal and the open command show it
    // with ShowActiveTab(true).
    ShowActiveTab(false);
    takeCurrent(page);
    // The counter goes up only after all four names are given, and nothing lowers it, so a removed
    // tab's number is not given again.
    ++TabCounter;
    PageControl1->show();
    setTabCommands(true);
    return page;
}

QString TTotalsFrame::MakeUniqueTabCaption(const QString& base) const {
    // Captions are compared exactly as stored: with tabs "X1" and "X3", the base "X" gives "X2".
    for (int k = 1;; ++k) {
        const QString caption = base + QString::number(k);
        bool taken = false;
        for (int i = 0; i < tabCount() && !taken; ++i)
            taken = tabCaption(tabPage(i)) == caption;
        if (!taken)
            return caption;
    }
}

void TTotalsFrame::ShowActiveTab(bool visible) {
    QWidget* page = activeTab();
    QTableView* grid = tabGrid(page);
    if (!grid)
        return;
    // Columns are sized only when the grid is shown, so they follow the columns the dataset holds
    // by then.
    if (visible)
        fitColumns(grid, *tabDataSet(page));
    grid->setVisible(visible);
    if (visible)
        TabShown();
}

int TTotalsFrame::tabCount() const {
    return PageControl1->count();
}

QWidget* TTotalsFrame::tabPage(int index) const {
    return PageControl1->widget(index);
}

QWidget* TTotalsFrame::activeTab() const {
    return PageControl1->currentWidget();
}

QString TTotalsFrame::tabCaption(const QWidget* page) const {
    return page ? page->property("caption").toString() : QString();
}

DataSet* TTotalsFrame::tabDataSet(const QWidget* page) const {
    if (!page)
        return nullptr;
    // Datasets are direct children of the window, while a grid is looked up anywhere below its
    // page.
    return findChild<DataSet*>("TotalDataSet" + page->property("tag").toString(), Qt::FindDirectChildrenOnly);
}

QTableView* TTotalsFrame::tabGrid(const QWidget* page) const {
    if (!page)
        return nullptr;
    return page->findChild<QTableView*>("TotalDBGrid" + page->property("tag").toString());
}

// A null page sets both to null, as removeTab does when the last tab goes.
void TTotalsFrame::takeCurrent(QWidget* page) {
    CurrentDataSet = tabDataSet(page);
    CurrentGrid = tabGrid(page);
}

void TTotalsFrame::PageControl1Change() {
    QWidget* page = activeTab();
    // A page without a dataset, or no page at all, leaves the current objects as they are.
    if (!tabDataSet(page))
        return;
    takeCurrent(page);
    TabShown();
}

// Removes a tab with its objects; the tab after it (the first after the last) becomes the active one.
void TTotalsFrame::removeTab(int index) {
    QWidget* page = tabPage(index);
    if (!page)
        return;
    const int count = tabCount();
    // The next tab is chosen before removal: with three tabs, removing index 2 makes index 0
    // active; with one tab there is none.
    QWidget* next = count > 1 ? tabPage(index + 1 < count ? index + 1 : 0) : nullptr;
    {
        // Signals are blocked so that PageControl1Change does not run while the page's objects are
        // still being deleted.
        const QSignalBlocker block(PageControl1);
        PageControl1->removeTab(index);
        if (next)
            PageControl1->setCurrentWidget(next);
    }
    // The tag and the dataset are read while the page still exists.
    const QString tag = page->property("tag").toString();
    DataSet* set = tabDataSet(page);
    // The grid goes with its page first, then the model, then the dataset it wraps, so no view is
    // left on a deleted model and no model on a deleted dataset.
    delete page; // with its grid
    delete findChild<DataSetModel*>("TotalDataSource" + tag, Qt::FindDirectChildrenOnly);
    delete set;
    takeCurrent(next);
    PageControl1->setVisible(next != nullptr);
    setTabCommands(next != nullptr);
    if (next)
        TabShown();
}

void TTotalsFrame::setTabCommands(bool enabled) {
    // New, open, help and exit stay enabled; only the commands that need a tab follow it.
    for (QWidget* button : {ui->ToolButton3, ui->ToolButton12, ui->ToolButton6, ui->ToolButton8, ui->ToolButton13})
        button->setEnabled(enabled);
    for (const char* name : {"PopupClose", "PopupCloseAll", "PopupSave", "PopupPrint"})
        PopupMenu1->findChild<QAction*>(name)->setEnabled(enabled);
}

// A text column is as wide as its width in bytes, an integer column ten digits, and neither narrower than its title.
void TTotalsFrame::fitColumns(QTableView* grid, const DataSet& set) const {
    auto* model = qobject_cast<DataSetModel*>(grid->model());
    if (!model)
        return;
    const QFontMetrics cells(grid->font());
    const QFontMetrics titles(grid->horizontalHeader()->font());
    for (int c = 0; c < set.columnCount(); ++c) {
        const DataSet::Column& column = set.column(c);
        // With an average character width of 7, a text column of 10 bytes asks for 70 pixels; if
        // its title is 40 wide, 40 + 16 = 56 is smaller, so the width is 70 + 8 = 78.
        const int values = column.type == DataSet::Type::Text && column.size > 0
                               ? cells.averageCharWidth() * column.size
                               : cells.horizontalAdvance(QStringLiteral("0")) * 10;
        // Widths are stored in the model by column name and then applied to the grid all at once.
        model->setColumnWidth(column.name, qMax(values, titles.horizontalAdvance(column.name) + 16) + 8);
    }
    model->applyToView(grid);
}

// ---- Progress

void TTotalsFrame::ShowProgress(bool visible) {
    ProgressBar1->setVisible(visible);
    // The bar starts from 0 each time it is shown or hidden.
    ProgressBar1->setValue(0);
}

void TTotalsFrame::SetProgressMax(int value) {
    ProgressBar1->setMaximum(qMax(0, value));
}

void TTotalsFrame::SetProgressPosition(int value) {
    // Values below 0 are raised to 0 as well.
    ProgressBar1->setValue(qBound(0, value, ProgressBar1->maximum()));
}

// ---- Building a statistic

bool TTotalsFrame::BuildTotal(const QString& captionBase, const TotalBuild& build, QWidget* busyWindow) {
    // A second statistic is refused while one runs; nothing is made and false is returned.
    if (building_)
        return false;
    HourglassCursor hourglass;
    // QPointer makes a tab removed in the meantime read as null instead of dangling.
    QPointer<QWidget> before = activeTab();
    building_ = true;
    // The blocker lives on the stack for the whole build and is removed from the wizard before
    // returning.
    CloseBlocker blocker;
    // If the wizard is destroyed during the run, busy becomes null and is no longer touched.
    QPointer<QWidget> busy = busyWindow;
    QWidget* page = nullptr;
    // The tab and the busy state are made on this thread while the worker counts; no event is handled before
    // both are in place, so the user sees them as before the counting.
    const auto prepare = [&] {
        page = AddTotalTab(captionBase, true);
        // A null busyWindow is skipped.
        for (QWidget* w : {static_cast<QWidget*>(ui->ToolBar1), static_cast<QWidget*>(PageControl1), busyWindow})
            if (w)
                w->setEnabled(false);
        if (busy)
            busy->installEventFilter(&blocker);
        ShowProgress(true);
    };

    QString failure;
    QString cause;
    try {
        TotalTable table;
        // The worker is made by the first statistic and kept for later ones.
        if (!worker_)
            worker_ = std::make_unique<LongWorkThread>();
        const QString path = dataDatabasePath();
        // build runs on the worker over the connection it gives for the data database; the second
        // callback copies the progress's maximum and value into the bar, and prepare is passed
        // third.
        worker_->run([&](Progress& progress) { table = build(worker_->connection(path), progress); },
                     [this](const Progress& progress) {
                         SetProgressMax(progress.maximum());
                         SetProgressPosition(progress.value());
                     },
                     prepare);
        // The rows go into the tab only once the worker returned a complete table; an exception
        // from the build or from filling is caught below.
        table.fillDataSet(*tabDataSet(page));
    } catch (...) {
        // failure stays a null string unless this catch ran, which is what the check below tests.
        const WorkFailure described = describeFailure(std::current_exception());
        failure = described.text;
        cause = described.cause;
    }

    // The clean-up runs whether or not the statistic failed, and before any error box, so the
    // windows can be used again.
    ShowProgress(false);
    building_ = false;
    ui->ToolBar1->setEnabled(true);
    PageControl1->setEnabled(true);
    if (busy) {
        busy->removeEventFilter(&blocker);
        busy->setEnabled(true);
    }
    if (!failure.isNull()) {
        // removeTab would make the following tab current, so the tab shown before is chosen again
        // explicitly.
        removeTab(PageControl1->indexOf(page));
        if (before)
            PageControl1->setCurrentWidget(before); // back to the table shown before
        // The error is shown over the wizard while it still exists, or else over the centre.
        showApplicationError(busy ? busy.data() : this, failure, cause);
        return false;
    }
    ShowActiveTab(true);
    return true;
}

// ---- Commands

void TTotalsFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show opens the chooser; later shows, after hiding, do not.
    if (activated_)
        return;
    activated_ = true;
    // The kind chooser opens as soon as the centre is up.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            ToolButton1Click();
    });
}

void TTotalsFrame::closeEvent(QCloseEvent* event) {
    if (building_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape does not close the centre: its results would be gone with it.
void TTotalsFrame::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape is swallowed; with a modifier it goes on to the dialog's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTotalsFrame::reject() {
    // A reject, from Escape or otherwise, is ignored while a statistic runs.
    if (!building_)
        QDialog::reject();
}

void TTotalsFrame::ToolButton1Click() {
    if (!building_)
        NewTotal();
}

void TTotalsFrame::ToolButton2Click() {
    // An empty path means the dialog was cancelled.
    const QString path = chooseOpenFile(this, QString(), totalsFolder(), QString::fromUtf8(kTotalFileFilter));
    if (path.isEmpty())
        return;
    QString why;
    std::unique_ptr<DataSet> set = readTotalFile(path, &why);
    const QFileInfo file(path);
    if (!set) {
        showError(this, QString::fromUtf8(kDamagedFile).arg(file.fileName()));
        return;
    }
    // The caption is the file's name without its extension and is not numbered; the window takes
    // the dataset over.
    addTab(file.completeBaseName(), set.release());
    ShowActiveTab(true);
}

void TTotalsFrame::ToolButton3Click() {
    // No tab is closed while a statistic runs, since its tab is among them.
    if (!activeTab() || building_)
        return;
    ShowActiveTab(false);
    removeTab(PageControl1->currentIndex());
}

void TTotalsFrame::ToolButton12Click() {
    // The count is taken once; each call closes the active tab and removeTab makes another one
    // active, so n calls empty the window.
    for (int n = tabCount(); n > 0; --n)
        ToolButton3Click();
}

void TTotalsFrame::ToolButton6Click() {
    QWidget* page = activeTab();
    if (!page)
        return;
    // The tab's caption is offered as the file name, with "QKT" as the extension.
    const QString path = chooseSaveFileIn(this, QString(), totalsFolder(), tabCaption(page),
                                          QString::fromUtf8(kTotalFileFilter), QStringLiteral("QKT"));
    if (path.isEmpty())
        return;
    runGuarded(this, [&] {
        try {
            // A DataSetError from saving is reported with the file's name and the error's message
            // as its cause.
            tabDataSet(page)->SaveToFile(path);
        } catch (const DataSetError& e) {
            showApplicationError(this, QString::fromUtf8(kUnsavedFile).arg(QFileInfo(path).fileName()), e.message());
        }
    });
}

void TTotalsFrame::ToolButton8Click() {
    QWidget* page = activeTab();
    // Printing needs both the current dataset and grid, as well as an active tab.
    if (!CurrentDataSet || !CurrentGrid || !page)
        return;
    if (CurrentDataSet->isEmpty()) {
        showInfo(this, QString::fromUtf8(kNothingToPrint));
        return;
    }
    QStringList fields, captions;
    QAbstractItemModel* model = CurrentGrid->model();
    // fields and captions are filled in step, one pair for each column that
    // grid_columns::shownColumns gives.
    for (int column : grid_columns::shownColumns(CurrentGrid)) {
        fields << grid_columns::fieldName(CurrentGrid, column);
        captions << model->headerData(column, Qt::Horizontal).toString();
    }
    TLRepGridF generator(this);
    generator.SaveOnClose = true;
    // The layout is kept in "Totals.rep" in the reports folder, and SaveOnClose stores changes
    // made to it.
    generator.RepFileName = (sharedDml() ? sharedDml()->ReportsDir : QString()) + "Totals.rep";
    generator.PrepareReport("报表管理器 -- " + tabCaption(page), 0, model, fields, captions);
    // The title is set after PrepareReport, and fitLayoutToStatistic then clears the placeholder
    // texts and unchecks rank totals.
    generator.RepInfo->TitleText = tabCaption(page);
    fitLayoutToStatistic(*generator.RepInfo);
    generator.exec();
}

void TTotalsFrame::ToolButton13Click() {
    if (!CurrentDataSet || !CurrentGrid)
        return;
    if (CurrentDataSet->isEmpty()) {
        showInfo(this, QString::fromUtf8(kNothingToExport));
        return;
    }
    ExportGridToExcel(this, CurrentGrid);
}

void TTotalsFrame::ToolButton10Click() {
    RunHelpCommand(this);
}

void TTotalsFrame::ToolButton11Click() {
    // close goes through closeEvent, so it is refused while a statistic runs.
    close();
}

QString TTotalsFrame::totalsFolder() const {
    // Without the shared data module both paths are empty.
    return sharedDml() ? sharedDml()->TotalsDir : QString();
}

QString TTotalsFrame::dataDatabasePath() const {
    return sharedDml() ? sharedDml()->dataDatabasePath() : QString();
}
