// The open-or-delete list "打开考试" of the examinations: open one, start a new one, or delete one.
#pragma once

#include "common/core/FormBase.h"
#include "grades/ExamUse.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace grades {

namespace Ui {
class TLOpenExamF;
}

// What the open-or-delete dialog lists and does: the examinations, or another kind of record chosen the same way
// (the sign-up registers).
struct OpenListSetup {
    QString title;
    QString note;
    QString firstItem;  // the first item, which starts a new record
    QString deleteLink; // the link's text
    QString openRefusal;
    QString deleteQuestion;
    QList<std::pair<QString, int>> columns; // title and width
    // The records: ID and the texts of the columns.
    std::function<QList<std::pair<int, QStringList>>(const QSqlDatabase&)> load;
    std::function<void(const QSqlDatabase&, int)> remove;
    // The use of the record that its deletion holds while it runs (record ID and first column's text); null refuses
    // the deletion, the refusal shown over the dialog. Not set: the records need none.
    std::function<std::unique_ptr<ExamUse>(QWidget* parent, int id, const QString& name)> takeUse;
};

// Lists the examinations so that one is opened, a new one is started (the first item), or one is deleted.
class TLOpenExamF : public FormBase<TLOpenExamF, QDialog, Ui::TLOpenExamF> {
    Q_OBJECT
public:
    explicit TLOpenExamF(QWidget* parent = nullptr);
    ~TLOpenExamF() override;

    // -2 nothing chosen, -1 a new examination, otherwise the chosen examination's ID.
    int ChosenExamID = -2;
    // The examinations open in the exam centre, set by the opener: they cannot be deleted.
    QList<int> OpenExamIDs;

    void Label1Click();

protected:
    // The dialog over other records; instance is the global pointer it names (may be null).
    TLOpenExamF(OpenListSetup setup, TLOpenExamF** instance, QWidget* parent);

private:
    void FormCreate();
    void ListView1Click();
    void Button1Click();

    OpenListSetup setup_;
};

extern TLOpenExamF* LOpenExamF;

} // namespace grades
