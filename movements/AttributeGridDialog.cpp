/*
 * Implements the attribute-grid dialog. It keeps an in-memory table of attribute rows (FID,
 * caption F1, value F2, target column F3) and shows it in the grid through AttributeModel, which
 * enforces the GB2312 byte width. A double-click on a value opens a pop-up list built from the
 * row's code values, the class tree or today's date. Picking a class records its ID, name and
 * graduation date, and OK later compares these with the row's text. OK commits open editors,
 * checks the values, the class rows and the dates, confirms that the movement state exists and
 * asks the user. It then runs the batch and shows the log, closing only when the run had no
 * failure.
 */
#include "movements/AttributeGridDialog.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/OpenEditors.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "platform/Gb2312.h"
#include "platform/TypingLimit.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentNumbers.h"

#include "ui_AttributeGridDialog.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

// The tint of the caption column: red 209, green 223, blue 224.
const QColor kCaptionTint(209, 223, 224);

// The attribute table in the grid: the caption column tinted, values over the width refused.
class AttributeModel : public DataSetModel {
public:
    using DataSetModel::DataSetModel;
    // The tint applies only to the caption column; every other role and column falls through to
    // the base model.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::BackgroundRole && fieldName(index.column()) == "F1")
            return kCaptionTint;
        return DataSetModel::data(index, role);
    }
    // The width is counted in GB2312 bytes, so 25 Chinese characters at 2 bytes each already fill
    // the 50. A longer value is refused and the cell keeps its old text.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (gb2312::byteLength(value.toString()) > AttributeGridDialog::kValueBytes)
            return false;
        return DataSetModel::setData(index, value, role);
    }
};

// The value editor: a line edit that takes at most the width. Enter commits it and moves on as in every grid.
class ValueDelegate : public PickListDelegate {
public:
    using PickListDelegate::PickListDelegate;

protected:
    QWidget* newEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // Typing is stopped at the same byte width that AttributeModel::setData checks, so the
        // editor cannot produce a value the model refuses.
        limitTypingToBytes(edit, AttributeGridDialog::kValueBytes);
        return edit;
    }
};

// A pick-list item: its caption is the value exactly (no accelerator marks).
QAction* addValueItem(QMenu* menu, const QString& value) {
    // The '&' is doubled so Qt shows it literally instead of reading it as an accelerator mark.
    // The exact value is kept in data(), which is what the click handler writes into the row.
    QAction* item = menu->addAction(QString(value).replace('&', "&&"));
    item->setData(value);
    // Values too wide for the column are still listed but disabled, so they can never be picked.
    item->setEnabled(gb2312::byteLength(value) <= AttributeGridDialog::kValueBytes);
    return item;
}

} // namespace

// Sets acceptEmpty, so an emptied value passes OK's first check; needsOverDate and showStudents
// keep their defaults. Only a pointer to record is kept, and OK dereferences it, so the record
// must outlive the dialog.
AttributeDialogSetup conductDialogSetup(const QString& objectName, const QString& word, const QString& dateColumn,
                                        const QString& question, const movement::MovementRecord& record) {
    AttributeDialogSetup s;
    s.objectName = objectName;
    s.caption = "学生" + word + "管理";
    s.word = word;
    s.instruction = "设置好" + word + "属性，按确定对学生进行" + word + "。";
    s.studentsLabel = word + "学生：";
    s.column1Title = word + "属性";
    s.column2Title = "录入" + word + "属性值";
    s.rows = {{word + "种类", "Kind"},
              {word + "单位", "ByUnit"},
              {word + "日期", dateColumn, AttributeKind::Date},
              {"备注", "Note"}};
    s.acceptEmpty = true;
    s.badDate = "你录入的日期型数据有误，请重新录入！";
    s.question = question;
    s.record = &record;
    return s;
}

AttributeGridDialog::AttributeGridDialog(const AttributeDialogSetup& setup, const MovementSelection& selection,
                                         QWidget* parent)
    : FormBase(this, nullptr, parent), setup_(setup), selection_(selection) {
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    ui->Label1->setText(setup.instruction);
    ui->Label2->setText(setup.studentsLabel);
    ui->Button1->setText(setup.okText);
    ui->Button2->setText(setup.cancelText);
    // The full joined list is kept for the tooltip, while the label shows an elided copy that is
    // recomputed whenever the label's width may have changed.
    QStringList names;
    for (const movement::MovementStudent& s : selection.students)
        names << s.name;
    studentNames_ = names.join(',');
    ui->Label3->setToolTip(studentNames_);
    ui->Label2->setVisible(setup.showStudents);
    ui->Label3->setVisible(setup.showStudents);
    // Without the students' row the instruction takes the header's width, beside the icon.
    if (!setup.showStudents)
        ui->Label1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    showStudentNames();

    attributes_.setLogChanges(false);
    attributes_.addColumn("FID", DataSet::Type::Integer, 0, true);
    attributes_.addColumn("F1", DataSet::Type::Text, 30);
    attributes_.addColumn("F2", DataSet::Type::Text, kValueBytes);
    attributes_.addColumn("F3", DataSet::Type::Text, 30);
    // The dialog's loops address the table by row number, using that number as the index into
    // setup_.rows. The rows must therefore stay in the order the loop below appends them.
    attributes_.setIndexFieldNames("FID");
    for (const AttributeRow& row : setup.rows)
        addRow(row);

    model_ = new AttributeModel(&attributes_, this);
    // Only the caption and the value are shown; FID and F3 are hidden below.
    model_->setColumnOrder({"F1", "F2"});
    model_->setCaption("F1", setup.column1Title);
    model_->setCaption("F2", setup.column2Title);
    // The caption column is read-only, so only values can be edited.
    model_->setColumnReadOnly("F1", true);
    model_->setColumnWidth("F1", setup.column1Width);
    model_->setColumnWidth("F2", setup.column2Width);
    model_->setColumnVisible("FID", false);
    model_->setColumnVisible("F3", false);
    QTableView* grid = ui->DBGrid1;
    grid->setModel(model_);
    model_->applyToView(grid);
    grid->setItemDelegate(new ValueDelegate(grid));
    // Enter walks down, and on from the last row to the top of the value column.
    (new GridEnterKeys(grid, 1))->setMode(1);
    GridEnterKeys::setEditable(grid, true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Both the grid and its viewport are filtered: mouse events arrive at the viewport, while key
    // presses arrive at the grid itself.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // The dialog starts in the value cell of the first row; with no rows there is no current cell.
    if (model_->rowCount() > 0)
        grid->setCurrentIndex(model_->index(0, model_->modelColumn("F2")));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");

    connectGuarded(ui->Button1, &QPushButton::clicked, this, &AttributeGridDialog::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &AttributeGridDialog::Button2Click);
    // Escape asks for confirmation only when entriesMade finds a value that differs from the
    // placeholder.
    askBeforeEscape(this, [this] { return entriesMade(); });
}

AttributeGridDialog::~AttributeGridDialog() = default;

const char* const AttributeGridDialog::kClassNotPicked = "您必须从弹出的班级菜单中选择%1!";
const char* const AttributeGridDialog::kClassWithoutOverDate = "所选班级没有设置毕业时间，不能作为目标班级!";

// Class fields are cleared too, so a later OK requires a class to be picked again.
void AttributeGridDialog::resetValues() {
    for (int row = 0; row < setup_.rows.size(); ++row)
        setValueAt(row, placeholder());
    TargetClassID = 0;
    TargetClassName.clear();
    TargetOverDate = QDate();
}

// The test compares against the placeholder, not against empty, so a value emptied to "" still
// counts as an entry.
bool AttributeGridDialog::entriesMade() const {
    for (int row = 0; row < setup_.rows.size(); ++row)
        if (valueAt(row) != placeholder())
            return true;
    return false;
}

// The placeholder depends on the setup's word; with "奖励" it reads "[未录入奖励属性]". It is the initial
// value, the marker OK treats as unset and the pop-up item that clears a row.
QString AttributeGridDialog::placeholder() const {
    return "[未录入" + setup_.word + "属性]";
}

void AttributeGridDialog::addRow(const AttributeRow& row) {
    attributes_.appendRow({{"F1", row.caption}, {"F2", placeholder()}, {"F3", row.column}});
}

QString AttributeGridDialog::valueAt(int row) const {
    return attributes_.text(row, attributes_.columnIndex("F2"));
}

void AttributeGridDialog::setValueAt(int row, const QString& value) {
    attributes_.setValue(row, "F2", value);
}

void AttributeGridDialog::showStudentNames() {
    // The names are elided at the label's current width, so the call is repeated on every resize
    // and show.
    ui->Label3->setText(ui->Label3->fontMetrics().elidedText(studentNames_, Qt::ElideRight, ui->Label3->width()));
}

void AttributeGridDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    showStudentNames();
}

void AttributeGridDialog::showEvent(QShowEvent* event) {
    // Centred on the desktop.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    showStudentNames();
}

// ---- Pick list

void AttributeGridDialog::DBGrid1MouseUp(const QPoint& gridPos) {
    // The release position is stored because the pop-up list opens at that point on the following
    // double-click.
    lastMouseUp_ = gridPos;
}

void AttributeGridDialog::DBGrid1DblClick() {
    const QModelIndex current = ui->DBGrid1->currentIndex();
    // Only a double-click in the value column opens the list.
    if (!current.isValid() || model_->fieldName(current.column()) != "F2")
        return;
    const int row = current.row();
    // A row beyond setup_.rows has no attribute to look up, so nothing opens.
    if (row < 0 || row >= setup_.rows.size())
        return;
    const AttributeRow& attribute = setup_.rows[row];
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    PopupMenu1->clear();
    if (dml) {
        DbQuery& codes = dml->ADOQyCodes;
        // The code values offered are those whose type name equals the row's caption. The query is
        // closed after reading, so the next double-click reopens it with the new parameter.
        codes.setParam("ACodeTypeName", attribute.caption);
        codes.open();
        while (codes.query().next())
            addValueItem(PopupMenu1, codes.query().value("CodeValue").toString());
        codes.close();
    }
    PopupMenu1->addSeparator();
    if ((attribute.kind == AttributeKind::ClassOfSchool || attribute.kind == AttributeKind::ClassOfAllSchools) && dml) {
        // The third argument chooses between every school and only the selection's school. Class
        // items call back into pickClass through the lambda instead of going through the loop
        // below.
        BuildClassMenu(dml->ADOConnTeacher(), PopupMenu1, attribute.kind == AttributeKind::ClassOfAllSchools,
                       selection_.schoolCode,
                       [this, row](QAction* item) { runGuarded(this, [&] { pickClass(row, item); }); });
    }
    if (attribute.kind == AttributeKind::Date) {
        // Today's date is offered in the same yyyy-MM-dd form that OK stores.
        addValueItem(PopupMenu1, appclock::today().toString("yyyy-MM-dd"));
        PopupMenu1->addSeparator();
    }
    // The placeholder item lets the user set a row back to unset.
    addValueItem(PopupMenu1, placeholder());
    // The class items have their own handler; every other item puts its value into the row.
    for (QAction* item : PopupMenu1->actions())
        if (!item->isSeparator() && !item->menu() && item->property("ImageIndex").isNull())
            connectGuarded(item, &QAction::triggered, this,
                           [this, row, item] { setValueAt(row, item->data().toString()); });
    // The last release comes just before the double-click, so the list opens where the user
    // clicked.
    PopupMenu1->popup(ui->DBGrid1->mapToGlobal(lastMouseUp_));
}

void AttributeGridDialog::pickClass(int row, QAction* item) {
    // The date is read from the class item's tooltip and is invalid when the tooltip holds no
    // date.
    const QDate overDate = typedDate(item->toolTip());
    // A class the movement cannot compare is refused before anything changes.
    if (setup_.needsOverDate && !overDate.isValid()) {
        showInfo(this, QString::fromUtf8(kClassWithoutOverDate));
        return;
    }
    // The value, ID and name are set together, so OK's text check matches only while the row still
    // holds the name exactly as it was picked.
    setValueAt(row, item->text());
    TargetClassID = item->data().toInt();
    TargetClassName = item->text();
    TargetOverDate = overDate;
}

// ---- Keys

bool AttributeGridDialog::DBGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Returning true makes eventFilter swallow Ctrl+Delete; every other key passes on to the grid.
    return key == Qt::Key_Delete && modifiers.testFlag(Qt::ControlModifier);
}

bool AttributeGridDialog::eventFilter(QObject* watched, QEvent* event) {
    QTableView* grid = ui->DBGrid1;
    if (watched == grid->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            DBGrid1MouseUp(grid->viewport()->mapTo(grid, static_cast<QMouseEvent*>(event)->position().toPoint()));
        else if (event->type() == QEvent::MouseButtonDblClick) {
            // The click that selects the cell comes first.
            QDialog::eventFilter(watched, event);
            const QModelIndex at = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (at.isValid())
                grid->setCurrentIndex(at);
            // The double-click is consumed, so the grid's own double-click handling does not run
            // and the pop-up list takes its place.
            runGuarded(this, [this] { DBGrid1DblClick(); });
            return true;
        }
    } else if (watched == grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys reach the grid itself only while no value is being edited (the editor has them then).
        if (DBGrid1KeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- OK and Cancel

void AttributeGridDialog::refuse(const QString& message) {
    showInfo(this, message);
    // Focus returns to the grid so the user can correct the value right away.
    ui->DBGrid1->setFocus();
}

void AttributeGridDialog::Button2Click() {
    reject();
}

void AttributeGridDialog::Button1Click() {
    // A value still in a cell's editor counts; one its check refuses keeps the dialog as it is.
    if (!open_edits::commitAll(this))
        return;
    const QString empty = placeholder();
    for (int row = 0; row < setup_.rows.size(); ++row) {
        // Note is the one row allowed to stay unset.
        if (setup_.rows[row].column == "Note")
            continue;
        const QString value = valueAt(row);
        // The placeholder always fails this check; an empty string fails only when acceptEmpty is
        // false.
        if (value == empty || (!setup_.acceptEmpty && value.isEmpty())) {
            refuse("您必须设置备注外的各项" + setup_.word + "属性值!");
            return;
        }
    }
    // A class row must hold the class last picked from its menu: a typed name names no class.
    for (int row = 0; row < setup_.rows.size(); ++row) {
        const AttributeKind kind = setup_.rows[row].kind;
        // If "初一(2)" was picked and the text then edited to "初一(3)", the names differ and OK
        // refuses even though TargetClassID is set.
        if ((kind == AttributeKind::ClassOfSchool || kind == AttributeKind::ClassOfAllSchools) &&
            (TargetClassID == 0 || valueAt(row) != TargetClassName)) {
            refuse(QString::fromUtf8(kClassNotPicked).arg(setup_.rows[row].caption));
            return;
        }
    }
    QList<movement::AttributeValue> values;
    for (int row = 0; row < setup_.rows.size(); ++row)
        if (const QString value = valueAt(row); value != empty)
            values.append({setup_.rows[row].column, value});
    // The flag is set after the value and class checks, so it stays true even when a date, the
    // state check or the question stops OK later.
    RecordTableOpened = true;
    for (int i = 0; i < values.size(); ++i) {
        // The row is found again by its target column to learn whether it is a date; if two rows
        // share a column, the first one decides.
        const auto row = std::find_if(setup_.rows.begin(), setup_.rows.end(),
                                      [&](const AttributeRow& r) { return r.column == values[i].column; });
        if (row == setup_.rows.end() || row->kind != AttributeKind::Date)
            continue;
        const QDate date = typedDate(values[i].value);
        if (!date.isValid()) {
            refuse(setup_.badDate);
            return;
        }
        // Dates are stored in the canonical yyyy-MM-dd form, whatever form typedDate accepted.
        values[i].value = date.toString("yyyy-MM-dd");
    }
    bool configured = true;
    // The state check runs only when there is a record with an action code and a data module;
    // otherwise configured stays true. A result of -1 means the state name was not found.
    if (setup_.record && !setup_.record->actionCode.isEmpty() && rollkeep::LDmlF)
        configured = GetStateIdByName(rollkeep::LDmlF->ADOConnTeacher(), setup_.record->actionCode) != -1;
    if (!configured) {
        showInfo(this, QString::fromUtf8(movement::kStateNotConfigured));
        return;
    }
    // Answering No leaves the dialog open with all its values.
    if (!askYesNo(this, setup_.question))
        return;
    runMovement(values);
}

void AttributeGridDialog::runMovement(const QList<movement::AttributeValue>& values) {
    // Without a record, OK does nothing more and the dialog stays open.
    if (!setup_.record)
        return;
    movement::RunInput input;
    input.students = selection_.students;
    input.attributes = values;
    input.today = appclock::today();
    input.target = target();
    // The result is kept for lastRun() and hasRun(), which callers can read after the dialog has
    // closed.
    lastRun_ = runMovementBatch(this, *setup_.record, input);
    hasRun_ = true;
    showRunLog(this, lastRun_);
    // After an error the dialog stays open with its values; the students done stay done.
    if (!lastRun_.failed())
        accept();
}
