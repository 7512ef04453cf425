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

TLOpenExamF::TLOpenExamF(QWidget* parent) : FormBase(this, &LOpenExamF, parent) {
    ui->ListView1->setHeaderLabels({"考试名称", "学年", "学期", "考试类型"});
    for (const auto& [column, width] : {std::pair{0, 200}, {1, 100}, {2, 80}, {3, 120}})
        ui->ListView1->setColumnWidth(column, width);
    connect(ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &TLOpenExamF::ListView1Click);
    connect(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, &TLOpenExamF::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TLOpenExamF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(ui->Label1, &QLabel::linkActivated, this, &TLOpenExamF::Label1Click);
    runGuarded(this, [this] { FormCreate(); });
}

TLOpenExamF::~TLOpenExamF() = default;

void TLOpenExamF::FormCreate() {
    ChosenExamID = -2;
    ui->Button1->setEnabled(false);
    auto* first = new QTreeWidgetItem(ui->ListView1, {QStringLiteral("新建考试…")});
    first->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    first->setData(0, Qt::UserRole, -1);
    if (!markkeep::LDmlF)
        return;
    QSqlQuery q = db::run(markkeep::LDmlF->ADOConnTeacher(), "Select * from CExam");
    while (q.next()) {
        auto* item =
            new QTreeWidgetItem(ui->ListView1, {q.value("ExamName").toString(), q.value("AcademicYear").toString(),
                                                q.value("Term").toString(), q.value("ExamKind").toString()});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        item->setData(0, Qt::UserRole, q.value("ID").toInt());
    }
}

void TLOpenExamF::ListView1Click() {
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
    if (!item || !item->isSelected() || ui->ListView1->indexOfTopLevelItem(item) == 0 || !markkeep::LDmlF)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    if (OpenExamIDs.contains(id)) {
        showInfo(this, QStringLiteral("此考试已打开，不能删除！"));
        return;
    }
    if (showMessageBox(this, QStringLiteral("提示"), QStringLiteral("您真的要删除所选定的考试吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    HourglassCursor hourglass;
    DeleteExam(markkeep::LDmlF->ADOConnTeacher(), id);
    delete item;
    ListView1Click();
}

} // namespace grades
