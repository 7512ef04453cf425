/*
 * Runs an open-or-delete list driven by an OpenListSetup. The examination setup supplies the
 * texts, the columns, a CExam loader, DeleteExam and a step that takes the examination's use, and
 * a protected constructor lets other records reuse the same dialog. Each item keeps its record ID
 * under Qt::UserRole, with -1 on the fixed first "new" item, and the choice leaves through
 * ChosenExamID on accept. A deletion goes through the open-examination check, a confirmation and
 * the held use before remove runs.
 */
#include "grades/LOpenExam.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "grades/ExamStore.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "ui_LOpenExam.h"

#include <QStyle>

namespace grades {

TLOpenExamF* LOpenExamF = nullptr;

namespace {

OpenListSetup examListSetup() {
    OpenListSetup setup;
    setup.title = QStringLiteral("打开考试");
    setup.note =
        QStringLiteral("打开已存在的考试。如果您想要新建一个考试，请在下面的列表中选择第一项，点击“确定”按钮。");
    setup.firstItem = QStringLiteral("新建考试…");
    setup.deleteLink = QStringLiteral("删除考试…");
    setup.openRefusal = QStringLiteral("此考试已打开，不能删除！");
    setup.deleteQuestion = QStringLiteral("您真的要删除所选定的考试吗？");
    setup.columns = {{"考试名称", 200}, {"学年", 100}, {"学期", 80}, {"考试类型", 120}};
    setup.load = [](const QSqlDatabase& data) {
        QList<std::pair<int, QStringList>> rows;
        // Reads every CExam row; the ID becomes the item's data, and the four texts follow the
        // column order above.
        QSqlQuery q = db::run(data, "Select * from CExam");
        while (q.next())
            rows.append({q.value("ID").toInt(),
                         {q.value("ExamName").toString(), q.value("AcademicYear").toString(),
                          q.value("Term").toString(), q.value("ExamKind").toString()}});
        return rows;
    };
    setup.remove = DeleteExam;
    setup.takeUse = [](QWidget* parent, int id, const QString& name) {
        // A null result refuses the deletion. Label1Click has already returned when LDmlF is null,
        // so this call is reached only when it is set.
        return takeExamUse(parent, markkeep::LDmlF->dataDatabasePath(), id, name, QStringLiteral("删除"));
    };
    return setup;
}

} // namespace

TLOpenExamF::TLOpenExamF(QWidget* parent) : TLOpenExamF(examListSetup(), &LOpenExamF, parent) {}

TLOpenExamF::TLOpenExamF(OpenListSetup setup, TLOpenExamF** instance, QWidget* parent)
    : FormBase(this, instance, parent), setup_(std::move(setup)) {
    setWindowTitle(setup_.title);
    ui->Label2->setText(setup_.note);
    // The deletion text is HTML-escaped inside an anchor whose href is never followed; only
    // linkActivated is used.
    ui->Label1->setText("<a href=\"#\">" + setup_.deleteLink.toHtmlEscaped() + "</a>");
    QStringList titles;
    for (const auto& [title, width] : setup_.columns)
        titles << title;
    ui->ListView1->setColumnCount(int(titles.size()));
    ui->ListView1->setHeaderLabels(titles);
    // Widths are applied to the columns by position, as the setup lists them.
    for (int column = 0; column < setup_.columns.size(); ++column)
        ui->ListView1->setColumnWidth(column, setup_.columns[column].second);
    connect(ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &TLOpenExamF::ListView1Click);
    // Double-click and OK share one handler, which needs a current item that is also selected.
    connect(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, &TLOpenExamF::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TLOpenExamF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(ui->Label1, &QLabel::linkActivated, this, &TLOpenExamF::Label1Click);
    runGuarded(this, [this] { FormCreate(); });
}

TLOpenExamF::~TLOpenExamF() = default;

void TLOpenExamF::FormCreate() {
    // Reset on creation, so the dialog reports -2 unless something is chosen.
    ChosenExamID = -2;
    ui->Button1->setEnabled(false);
    auto* first = new QTreeWidgetItem(ui->ListView1, {setup_.firstItem});
    first->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    // -1 marks the new-record item, and Button1Click passes it on as the chosen ID.
    first->setData(0, Qt::UserRole, -1);
    // Without the data module only the new-record item is listed.
    if (!markkeep::LDmlF)
        return;
    for (const auto& [id, texts] : setup_.load(markkeep::LDmlF->ADOConnTeacher())) {
        auto* item = new QTreeWidgetItem(ui->ListView1, texts);
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        item->setData(0, Qt::UserRole, id);
    }
}

void TLOpenExamF::ListView1Click() {
    // The current item must also be selected, because a current item can remain after the
    // selection has been cleared.
    ui->Button1->setEnabled(ui->ListView1->currentItem() && ui->ListView1->currentItem()->isSelected());
}

void TLOpenExamF::Button1Click() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    if (!item || !item->isSelected())
        return;
    ChosenExamID = item->data(0, Qt::UserRole).toInt();
    accept();
}

void TLOpenExamF::Label1Click() {
    QTreeWidgetItem* item = ui->ListView1->currentItem();
    // The first, new-record item is never deleted; with no selection or no data module the method
    // ends quietly.
    if (!item || !item->isSelected() || ui->ListView1->indexOfTopLevelItem(item) == 0 || !markkeep::LDmlF)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    // An examination open in the exam centre is refused before the question is asked.
    if (OpenExamIDs.contains(id)) {
        showInfo(this, setup_.openRefusal);
        return;
    }
    if (showMessageBox(this, QStringLiteral("提示"), setup_.deleteQuestion, MsgIcon::Information,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // An examination open in another program is not deleted under it.
    const std::unique_ptr<ExamUse> use = setup_.takeUse ? setup_.takeUse(this, id, item->text(0)) : nullptr;
    // With takeUse set, a null use means the refusal has already been shown; with no takeUse the
    // deletion goes ahead. The use is held until this method returns, so it covers remove.
    if (setup_.takeUse && !use)
        return;
    HourglassCursor hourglass;
    setup_.remove(markkeep::LDmlF->ADOConnTeacher(), id);
    // The item goes only after remove has returned, so an error leaves the list unchanged.
    // ListView1Click then sets OK for the new current item.
    delete item;
    ListView1Click();
}

} // namespace grades
