// The card generation "生成学籍卡片": student cards or the photo sheet of chosen students, as a workbook.
#pragma once

#include "cards/CardStudentsDialog.h"
#include "common/core/FormBase.h"

namespace Ui {
class TDStuKpF;
}
namespace student_cards {
enum class Kind;
}

// "生成学籍卡片": the primary or secondary student cards, or the photo sheet, of chosen students of one class,
// filled into a copy of the kind's template.
class TDStuKpF : public FormBase<TDStuKpF, CardStudentsDialog, Ui::TDStuKpF> {
    Q_OBJECT
public:
    explicit TDStuKpF(QWidget* parent = nullptr);
    ~TDStuKpF() override;

    using FormBase::ui;

    // Each fills its workbook into target; true once it is saved.
    bool GeneratePrimaryCards(const QString& target);
    bool GenerateSecondaryCards(const QString& target);
    bool GeneratePhotoSheet(const QString& target);

public slots:
    void Button1Click();
    void Button4Click();
    void Button3Click();

private:
    bool generateCards(student_cards::Kind kind, const QString& target);
};

extern TDStuKpF* DStuKpF;
