#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QList>

namespace grades {

namespace Ui {
class TLOpenExamF;
}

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

private:
    void FormCreate();
    void ListView1Click();
    void Button1Click();
};

extern TLOpenExamF* LOpenExamF;

} // namespace grades
