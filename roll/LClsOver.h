// The graduation window "班级毕业管理": choose the classes whose graduation date has come and graduate them.
#pragma once

#include "common/core/FormBase.h"
#include "roll/ClassGraduation.h"

#include <QDialog>
#include <QList>

class QListWidget;

namespace Ui {
class TLClsOverF;
}

// The graduation window "班级毕业管理": page Step1 offers the classes whose graduation date has come and takes the
// chosen ones; page Step2 graduates them one by one, one line each in the log.
class TLClsOverF : public FormBase<TLClsOverF, QDialog, Ui::TLClsOverF> {
    Q_OBJECT
public:
    explicit TLClsOverF(QWidget* parent = nullptr);
    ~TLClsOverF() override;

    QListWidget* ListView1 = nullptr;
    QListWidget* ListView2 = nullptr;

    // Moves the selected classes of source (in their order) to the end of target; nothing when source offers no
    // class (its placeholder line).
    void MoveSelectedItems(QListWidget* source, QListWidget* target);

public slots:
    void SpeedButton1Click(); // ">" and ">>"
    void SpeedButton4Click(); // "<" and "<<"
    void Button2Click();      // graduate the chosen classes
    void Button3Click();      // close

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window stays while classes graduate.
    void done(int result) override;

private:
    void FormCreate();
    void runGraduation(const QList<GraduationClass>& classes);

    bool running_ = false;
};

extern TLClsOverF* LClsOverF;
