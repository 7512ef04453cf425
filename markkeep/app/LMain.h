// Markkeep's main window "Quillmark成绩管理系统": menus and tool bar open every window of the program.
#pragma once

#include "common/core/FormBase.h"
#include "common/core/MainForm.h"

#include <QPixmap>

class QAction;

namespace markkeep {

namespace Ui {
class TLMainF;
}

// Markkeep's main window: the command table in menus and tool bar, the tiled background, the hint of the command
// under the mouse in the status bar, and the clearing of all grade data and the compaction of the data database.
class TLMainF : public FormBase<TLMainF, MainWindowFrame, Ui::TLMainF> {
    Q_OBJECT
public:
    explicit TLMainF(QWidget* parent = nullptr);
    ~TLMainF() override;

    QPixmap BackgroundBitmap() const { return backgroundPicture(); }

    // The user-manager command, menu item and tool button alike, is enabled for administrators only.
    void applyUserRights(bool superUser);

    using FormBase::ui;
    QAction* U1 = nullptr;          // menu item "用户管理(&U)"
    QAction* ToolButton1 = nullptr; // its tool button

public slots:
    void EditPwdClick();
    void UsersClick();
    void ExitClick();
    void CustomItem11Click();
    void CustomItem3Click();
    void CustomItem15Click();
    void CustomItem16Click();
    void CustomItem23Click();
    void CustomItem13Click();
    void CustomItem4Click();
    void CustomItem10Click();
    void CustomItem9Click();
    void CustomItem18Click();
    void CustomItem20Click();
    void CustomItem21Click();
    void CustomItem19Click();
    void CustomItem6Click();
    void CustomItem7Click();
    void CustomItem24Click();
    void CustomItem14Click();
    void HelpTip();
    void AboutClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildCommands();
};

extern TLMainF* LMainF;

// The program's name on the built-in splash picture and in the about box.
inline constexpr char kMarkkeepName[] = "成绩管理系统";

} // namespace markkeep
