#include "common/report/LRepGrid.h"

#include "common/core/Hourglass.h"
#include "common/core/InstallAccess.h"
#include "common/core/SaveWait.h"
#include "common/core/SharedRoutines.h"
#include "common/report/DoRepInfo.h"
#include "common/report/LReportG.h"
#include "common/report/LReportG1.h"
#include "common/report/PrintChoice.h"
#include "common/report/RepInfo.h"
#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/OwnFiles.h"
#include "platform/SaveLock.h"
#include "ui_LRepGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <algorithm>
#include <stdexcept>

TLRepGridF* LRepGridF = nullptr;
int TLRepGridF::AutoFitRowLimit = -1;

namespace {

const char kReportFilter[] = "Report Files(*.rep)";
const char kLayoutNotSaved[] = "未成功保存报表属性！";

// Rows as high as a line of the cells' font and a little room, so that a larger font is not cut off.
void fitRowHeight(QTableView* grid) {
    QHeaderView* rows = grid->verticalHeader();
    const int height = QFontMetrics(grid->font()).height() + 6;
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
}

// Runs a save of a layout file; one that fails is reported, the cause going to the error log, and one that may not
// be written (a link into the install's own files) is refused in the words of the file choices, without their advice
// to choose another where the clerk chose nothing (the layout saved on close).
template <class Save> void saveReportingErrors(QWidget* parent, bool chosenByClerk, Save&& save) {
    try {
        save();
    } catch (const data_files::RefusedWrite& refused) {
        showInfo(parent, chosenByClerk ? refused.text() : data_files::withoutChoiceAdvice(refused.text()));
    } catch (const std::exception& e) {
        showApplicationError(parent, QString::fromUtf8(kLayoutNotSaved), error_log::causeOf(e));
    }
}

// Writes the layout file; one that cannot be written is reported, the cause going to the error log.
void saveReportingErrors(QWidget* parent, const QString& path, const TRepInfo* info) {
    saveReportingErrors(parent, true, [&] { TLRepGridF::SaveRepInfo(path, info); });
}

QStringList sortedLower(QStringList list) {
    for (QString& s : list)
        s = s.toLower();
    list.sort();
    return list;
}

} // namespace

TLRepGridF::TLRepGridF(QWidget* owner) : FormBase(this, &LRepGridF, owner) {
    setFont(WindowFont().toQFont());
    setWindowState(Qt::WindowMaximized);
    RepInfo = new TRepInfo(this);
    ClientDataSet1 = new TReportRows(this);
    ClientDataSet1->setObjectName("ClientDataSet1");
    DBGrid1 = ui->DBGrid1;
    DBGrid1->setModel(ClientDataSet1);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitRowHeight(DBGrid1);

    auto* panel = new QLabel(QStringLiteral("准备！"), ui->StatusBar1);
    panel->setObjectName("StatusPanel0");
    ui->StatusBar1->addWidget(panel, 1);

    const struct {
        QToolButton* button;
        QStyle::StandardPixmap icon;
    } icons[] = {
        {ui->ToolButton1, QStyle::SP_FileDialogDetailedView},
        {ui->ToolButton3, QStyle::SP_DialogSaveButton},
        {ui->ToolButton4, QStyle::SP_DialogOpenButton},
        {ui->ToolButton6, QStyle::SP_FileDialogContentsView},
        {ui->ToolButton7, QStyle::SP_DriveFDIcon},
        {ui->ToolButton9, QStyle::SP_DialogHelpButton},
        {ui->ToolButton11, QStyle::SP_DialogCloseButton},
    };
    for (const auto& i : icons)
        i.button->setIcon(style()->standardIcon(i.icon));

    PopupMenu1 = new QMenu(this);
    QAction* all = PopupMenu1->addAction(QStringLiteral("全部选择(&A)"));
    all->setObjectName("A1");
    QAction* none = PopupMenu1->addAction(QStringLiteral("全部不选(&C)"));
    none->setObjectName("C1");
    connect(all, &QAction::triggered, this, &TLRepGridF::C1Click);
    connect(none, &QAction::triggered, this, &TLRepGridF::C1Click);
    connect(ui->CheckListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ui->CheckListBox1->viewport()->mapToGlobal(at)); });

    connect(ui->ToolButton1, &QToolButton::clicked, this, &TLRepGridF::ToolButton1Click);
    connect(ui->ToolButton3, &QToolButton::clicked, this, &TLRepGridF::ToolButton3Click);
    connect(ui->ToolButton4, &QToolButton::clicked, this, &TLRepGridF::ToolButton4Click);
    connect(ui->ToolButton6, &QToolButton::clicked, this, &TLRepGridF::ToolButton6Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TLRepGridF::ToolButton6Click);
    connect(ui->ToolButton9, &QToolButton::clicked, this, &TLRepGridF::ToolButton9Click);
    connect(ui->ToolButton11, &QToolButton::clicked, this, &TLRepGridF::ToolButton11Click);
    connect(ui->CheckListBox1, &QListWidget::itemChanged, this, &TLRepGridF::CheckListBox1ClickCheck);
}

TLRepGridF::~TLRepGridF() = default;

TRepFont TLRepGridF::WindowFont() {
    TRepFont font;
    font.Charset = tcharset::GB2312_CHARSET;
    font.Color = tcolor::clWindowText;
    font.Height = -12;
    font.Name = QString::fromUtf8(kDefaultReportFace);
    return font;
}

void TLRepGridF::SetDefaults(TRepInfo* info) {
    const TRepFont font = WindowFont();
    info->PaperSize = 9;
    info->LeftMargin = info->RightMargin = info->TopMargin = info->BottomMargin = 10;
    info->CustomLength = 350;
    info->CustomWidth = 250;
    info->Orientation = 0;
    info->PageHeaderText = QStringLiteral("报表页眉");
    info->PageHeaderLocation = 0;
    info->TitleText = QStringLiteral("报表标题");
    info->GridColor = tcolor::clBlack;
    info->TotalKind = tkSum;
    info->TotalValueReset = false;
    info->PageFooterText = QStringLiteral("报表页脚");
    info->PageFooterLocation = 1;
    info->DateLblBand = dbFooter;
    info->DateLblLocation = 0;
    info->PrintDateLbl = true;
    info->PageNoBand = dbFooter;
    info->PageNoLocation = 2;
    info->PrintPageNo = true;
    for (TRepFont* f : {&info->PageHeaderFont, &info->TitleFont, &info->ColumnFont, &info->GridFont,
                        &info->PageFooterFont, &info->DateLblFont, &info->PageNoFont})
        *f = font;
    for (QStringList* list : {&info->TotalFields, &info->TotalFieldsChecked, &info->Columns, &info->ColumnWidths})
        list->clear();
}

void TLRepGridF::PrepareReport(const QString& caption, int helpContext, QAbstractItemModel* dataSet,
                               const QStringList& fieldNames, const QStringList& captions) {
    if (!dataSet || fieldNames.size() != captions.size())
        throw std::invalid_argument("Parameters error！");
    setWindowTitle(caption);
    HelpContext = helpContext;
    {
        HourglassCursor hourglass;
        ClientDataSet1->load(dataSet, fieldNames, captions);
    }
    hiddenWidths_.clear();
    {
        const QSignalBlocker block(ui->CheckListBox1);
        ui->CheckListBox1->clear();
        for (const QString& text : captions) {
            auto* item = new QListWidgetItem(text, ui->CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    for (int c = 0; c < ClientDataSet1->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, false);
    AutoFitGridColumns(DBGrid1, AutoFitRowLimit);
    InitRepInfo();
}

void TLRepGridF::ShowAppHint(const QString& hint) {
    if (auto* panel = findChild<QLabel*>("StatusPanel0"))
        panel->setText(hint);
}

void TLRepGridF::InitRepInfo() {
    SetDefaults(RepInfo);
    if (SaveOnClose && !RepFileName.isEmpty()) {
        bool notOwn = false;
        try {
            if (LoadOwnRepInfo(RepFileName, RepInfo, &notOwn))
                ApplyFontsToGrid();
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("未成功打开报表属性！");
            showFailure(this, notOwn ? install_access::withWhatStandsThere(text, RepFileName) : text,
                        error_log::causeOf(e));
        }
    }
    RebuildColumnLists();
    read_ = std::make_unique<TRepInfoProps>(*RepInfo);
}

void TLRepGridF::LoadRepInfo(const QString& path, TRepInfo* target) {
    // A link in the Reports folder may lead to one of the install's databases: its close would drop SQLite's locks.
    if (data_files::isDatabaseOrSideFile(path))
        throw RepStreamError(data_files::refusalText(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RepStreamError(QString("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const std::unique_ptr<TRepInfo> read = TRepInfo::fromStream(file.readAll());
    target->Assign(read.get());
}

bool TLRepGridF::LoadOwnRepInfo(const QString& path, TRepInfo* target, bool* notOwn) {
    const own_files::Contents file = own_files::read(path);
    if (file.found == own_files::Found::Absent)
        return false;
    // A link in its place (another clerk's), or another name of a database's file, is not read: it is a layout that
    // cannot be read, which the save on close replaces with a file of its own.
    if (notOwn)
        *notOwn = file.found == own_files::Found::NotOwn;
    if (file.found != own_files::Found::File)
        throw RepStreamError(file.why);
    const std::unique_ptr<TRepInfo> read = TRepInfo::fromStream(file.bytes);
    target->Assign(read.get());
    return true;
}

void TLRepGridF::SaveRepInfo(const QString& path, const TRepInfo* info) {
    if (!info)
        return;
    QString cause;
    if (!writeFileForOwnerAndGroup(path, info->toStream(), &cause))
        throw RepStreamError(cause);
}

void TLRepGridF::SaveRepInfoKeepingStored(const QString& path, TRepInfo* info, const TRepInfoProps* read) {
    if (!info)
        return;
    // The layout is the report's own file, named by the program: its place is checked before anything beside it is
    // made, and a link or another name of a file in its place is neither read nor written through, but replaced.
    data_files::checkPlace(path);
    makeFolderForFile(path); // Reports, which may have been deleted: its lock is the lock of the saves
    const save_lock::Lock lock = save_lock::take(path);
    if (lock.refusal() == save_lock::Refusal::Busy)
        throw save_lock::Busy(lock.why().toStdString());
    if (!lock.isHeld())
        throw RepStreamError(lock.why());
    if (read) {
        TRepInfo stored;
        try {
            if (LoadOwnRepInfo(path, &stored))
                mergeUnchangedProperties(*info, *read, stored);
        } catch (const std::exception&) {
            // a file that cannot be read is replaced by this window's layout
        }
    }
    QString cause;
    if (!own_files::writeWhole(path, info->toStream(), &cause))
        throw RepStreamError(cause);
}

QVector<TLRepGridF::GridColumn> TLRepGridF::gridColumns() const {
    QVector<GridColumn> columns;
    const QHeaderView* header = DBGrid1->horizontalHeader();
    const QVector<TReportRows::Field>& fields = ClientDataSet1->fields();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        GridColumn c;
        c.field = logical;
        c.fieldName = fields[logical].name;
        c.type = fields[logical].type;
        c.caption = ClientDataSet1->headerData(logical, Qt::Horizontal).toString();
        c.visible = !DBGrid1->isColumnHidden(logical);
        c.width = c.visible ? DBGrid1->columnWidth(logical) : hiddenWidths_.value(logical);
        columns.push_back(c);
    }
    return columns;
}

void TLRepGridF::RebuildColumnLists() {
    RepInfo->Columns.clear();
    RepInfo->ColumnWidths.clear();
    RepInfo->TotalFields.clear();
    RepInfo->TotalFieldsChecked.clear();
    for (const GridColumn& c : gridColumns()) {
        RepInfo->Columns << c.caption;
        RepInfo->ColumnWidths << QString::number(c.width);
        const bool numeric = isNumericField(c.type, true);
        RepInfo->TotalFields << (numeric ? c.fieldName : QString());
        RepInfo->TotalFieldsChecked << (numeric ? "1" : "-1");
    }
}

// A layout belongs to this report when its lists hold one entry per grid column, the same captions and the
// same numeric fields; a layout of another report has its lists rebuilt from the grid.
bool TLRepGridF::columnListsMatchGrid() const {
    const QVector<GridColumn> columns = gridColumns();
    const int n = columns.size();
    if (RepInfo->Columns.size() != n || RepInfo->ColumnWidths.size() != n || RepInfo->TotalFields.size() != n ||
        RepInfo->TotalFieldsChecked.size() != n)
        return false;
    QStringList captions, numericFields, listedFields;
    for (const GridColumn& c : columns) {
        captions << c.caption;
        if (isNumericField(c.type, true))
            numericFields << c.fieldName;
    }
    for (const QString& f : RepInfo->TotalFields)
        if (!f.isEmpty())
            listedFields << f;
    return sortedLower(captions) == sortedLower(RepInfo->Columns) &&
           sortedLower(numericFields) == sortedLower(listedFields);
}

void TLRepGridF::ApplyFontsToGrid() {
    DBGrid1->setFont(RepInfo->GridFont.toQFont());
    fitRowHeight(DBGrid1);
    QPalette cells = DBGrid1->palette();
    cells.setColor(QPalette::Text, RepInfo->GridFont.color());
    DBGrid1->setPalette(cells);
    QHeaderView* header = DBGrid1->horizontalHeader();
    header->setFont(RepInfo->ColumnFont.toQFont());
    QPalette titles = header->palette();
    titles.setColor(QPalette::ButtonText, RepInfo->ColumnFont.color());
    header->setPalette(titles);
}

void TLRepGridF::ToolButton1Click() {
    TDoRepInfoF dialog(RepInfo, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyFontsToGrid();
}

void TLRepGridF::ToolButton3Click() {
    const QString path =
        chooseSaveFileIn(this, QString(), QFileInfo(RepFileName).path(), QString(), kReportFilter, "rep");
    if (!path.isEmpty())
        saveReportingErrors(this, path, RepInfo);
}

void TLRepGridF::ToolButton4Click() {
    const QString path = chooseOpenFile(this, QString(), QFileInfo(RepFileName).path(), kReportFilter);
    if (path.isEmpty())
        return;
    try {
        LoadRepInfo(path, RepInfo);
    } catch (const std::exception& e) {
        showFailure(this, QStringLiteral("未成功打开报表属性，可能你选择的文件不对！"), error_log::causeOf(e));
        return;
    }
    if (!columnListsMatchGrid())
        RebuildColumnLists();
    ApplyFontsToGrid();
}

void TLRepGridF::ToolButton6Click() {
    const bool preview = !sender() || sender()->property("Tag").toInt() != 2;
    const QVector<GridColumn> columns = gridColumns();
    if (std::none_of(columns.begin(), columns.end(), [](const GridColumn& c) { return c.visible; })) {
        showInfo(this, QStringLiteral("您至少要选择一列数据，否则不能打印！"));
        return;
    }
    std::unique_ptr<TLReportBase> layout;
    if (LayoutKind == 0)
        layout = std::make_unique<TLReportGF>(reportSource());
    else if (LayoutKind == 1)
        layout = std::make_unique<TLReportG1F>(reportSource());
    else
        return;
    if (preview) {
        layout->Preview();
        return;
    }
    printPages(this, layout->QuickRep1->page.pageLayout(),
               [&layout](QPagedPaintDevice* device) { layout->Print(device); });
}

void TLRepGridF::ToolButton9Click() {
    RunHelpCommand(this);
}

void TLRepGridF::ToolButton11Click() {
    close();
}

void TLRepGridF::CheckListBox1ClickCheck() {
    for (int i = 0; i < ui->CheckListBox1->count() && i < ClientDataSet1->columnCount(); ++i) {
        const bool show = ui->CheckListBox1->item(i)->checkState() == Qt::Checked;
        if (show == !DBGrid1->isColumnHidden(i))
            continue;
        if (!show)
            hiddenWidths_[i] = DBGrid1->columnWidth(i);
        DBGrid1->setColumnHidden(i, !show);
        if (show && hiddenWidths_.contains(i))
            DBGrid1->setColumnWidth(i, hiddenWidths_.take(i));
    }
}

void TLRepGridF::C1Click() {
    const Qt::CheckState state = sender() && sender()->objectName() == "A1" ? Qt::Checked : Qt::Unchecked;
    {
        const QSignalBlocker block(ui->CheckListBox1);
        for (int i = 0; i < ui->CheckListBox1->count(); ++i)
            ui->CheckListBox1->item(i)->setCheckState(state);
    }
    CheckListBox1ClickCheck();
}

void TLRepGridF::done(int result) {
    if (FormClose())
        QDialog::done(result);
}

bool TLRepGridF::FormClose() {
    // Reports, where the layout is kept, may have been deleted under the running program. A box about the save comes
    // over the window as the clerk left it: the rows go only once the layout is saved. Where another program's save
    // kept the layout's lock, the clerk chooses to try again, to close without the change or to stay in the window.
    bool closes = true;
    if (SaveOnClose && !RepFileName.isEmpty() && makeWorkingFolder(this, QFileInfo(RepFileName).absolutePath()))
        saveReportingErrors(this, false, [this, &closes] {
            closes = saveOnClosing(this, QString::fromUtf8(kLayoutNotSaved),
                                   [this] { SaveRepInfoKeepingStored(RepFileName, RepInfo, read_.get()); });
        });
    if (closes)
        ClientDataSet1->clear();
    return closes;
}
