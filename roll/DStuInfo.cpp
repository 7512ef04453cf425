/*
 * Record viewer. LoadFieldList reads the column list from XDataDict. ShowRecord then writes each
 * visible column of the grid's current row as a numbered line and shows the photo panel when the
 * row has a photo. The navigator buttons move the grid's current row and render it again. The
 * first ShowRecord call binds the grid the navigator uses, so navigation does nothing before it.
 */
#include "roll/DStuInfo.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "platform/Database.h"
#include "roll/StudentPhoto.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_DStuInfo.h"

#include <QScreen>
#include <QSqlQuery>
#include <QStyle>

TDStuInfoF* DStuInfoF = nullptr;

TDStuInfoF::TDStuInfoF(QWidget* owner) : FormBase(this, &DStuInfoF, owner) {
    setObjectName("DStuInfoF");
    QStyle* s = style();
    ui->NavFirst->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->NavPrior->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->NavNext->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    ui->NavLast->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    for (QToolButton* button : {ui->NavFirst, ui->NavPrior, ui->NavNext, ui->NavLast})
        connectGuarded(button, &QToolButton::clicked, this, &TDStuInfoF::DBNavigator1Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDStuInfoF::Button1Click);
    ui->Panel4->hide();
    // Not resizable, centred on the desktop.
    setFixedSize(size());
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TDStuInfoF::~TDStuInfoF() = default;

void TDStuInfoF::LoadFieldList(const QString& tableName) {
    // The lists are cleared first, so without a shared DML the viewer ends with no fields.
    FieldNames.clear();
    Captions.clear();
    VisibleFlags.clear();
    TLDmlBase* dml = sharedDml();
    if (!dml)
        return;
    QSqlQuery q = db::run(dml->ADOConnTeacher(),
                          "Select FieldName, FieldName_c, FieldVisibled, SystemField, TableName_c from XDataDict "
                          "Where TableName=:ATableName Order by FieldIndex",
                          {{"ATableName", tableName}});
    while (q.next()) {
        // The caption is taken from every row read, skipped ones included, so it holds the last
        // row's caption.
        TableCaption = q.value(4).toString();
        if (q.value(3).toInt() != 0 || q.value(0).toString().compare("Photo", Qt::CaseInsensitive) == 0)
            continue;
        FieldNames << q.value(0).toString();
        Captions << q.value(1).toString();
        // Stored as number text, because ShowRecord shows only the columns whose flag is exactly
        // "1".
        VisibleFlags << QString::number(q.value(2).toInt());
    }
}

void TDStuInfoF::ShowRecord(StudentGrid& source) {
    if (FirstShow) {
        source_ = &source;
        ui->Panel1->setText("【" + TableCaption + "】");
        FirstShow = false;
    }
    const DataSet& rows = source.rows();
    const int row = source.currentRow();
    QStringList lines;
    int n = 1;
    for (int i = 0; i < FieldNames.size(); ++i) {
        if (VisibleFlags.value(i) != "1")
            continue;
        const int column = rows.columnIndex(FieldNames[i]);
        // Numbering counts only shown lines, so hidden columns leave no gaps; a missing column or
        // no current row gives an empty value.
        const QString value = row >= 0 && column >= 0 ? rows.text(row, column) : QString();
        lines << "〖" + QString::number(n) + "、" + Captions[i] + "〗:" + value;
        ++n;
    }
    ui->Memo1->setPlainText(lines.join('\n'));
    const int photo = rows.columnIndex("Photo");
    // The photo is read only in photo mode. With no bytes the panel hides, and showPhoto still
    // receives the empty array.
    const QByteArray bytes = ShowPhoto && row >= 0 && photo >= 0 ? rows.value(row, photo).toByteArray() : QByteArray();
    ui->Panel4->setVisible(!bytes.isEmpty());
    showPhoto(ui->DBImage1, bytes);
}

QString TDStuInfoF::memoText() const {
    return ui->Memo1->toPlainText();
}

bool TDStuInfoF::photoShown() const {
    return !ui->Panel4->isHidden();
}

void TDStuInfoF::DBNavigator1Click() {
    if (!source_)
        return;
    const int rows = source_->rows().rowCount();
    const int row = source_->currentRow();
    QObject* button = sender();
    int target = row;
    // Prior stops at 0 and Next at the last row: with 5 rows, Next from row 4 stays at 4. On an
    // empty list, Next and Last give -1.
    if (button == ui->NavFirst)
        target = 0;
    else if (button == ui->NavPrior)
        target = std::max(0, row - 1);
    else if (button == ui->NavNext)
        target = std::min(rows - 1, row + 1);
    else if (button == ui->NavLast)
        target = rows - 1;
    source_->setCurrentRow(target);
    ShowRecord(*source_);
}

void TDStuInfoF::Button1Click() {
    close();
}
