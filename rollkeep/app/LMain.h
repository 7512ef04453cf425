// Rollkeep's main window "Quillmark学籍信息管理系统": menus and tool bar open every window of the program.
#pragma once

#include "common/core/FormBase.h"
#include "common/core/MainForm.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>

class QAction;
class QLabel;

namespace Ui {
class TLMainF;
}

// Where the background picture is drawn to tile a paint box: rows from the top, the first row starting one
// pixel to the left, every later row at the left edge. Empty for an empty picture.
QList<QPoint> BackgroundTilePositions(const QSize& picture, const QSize& box);

// Rollkeep's main window: the command table in menus and tool bar, the tiled background, the hint of the
// control under the mouse in the status bar, and the compaction and clearing of the data database.
class TLMainF : public FormBase<TLMainF, MainWindowFrame, Ui::TLMainF> {
    Q_OBJECT
    Q_PROPERTY(QPixmap BackgroundBmp READ BackgroundBmp WRITE setBackgroundBmp)
public:
    explicit TLMainF(QWidget* parent = nullptr);
    ~TLMainF() override;

    QPixmap BackgroundBmp() const { return backgroundPicture(); }
    void setBackgroundBmp(const QPixmap& picture) { setBackgroundPicture(picture); }

    // The user-manager command, menu item and tool button alike, is enabled for administrators only.
    void applyUserRights(bool superUser);

    using FormBase::ui;
    QAction* U1 = nullptr;          // menu item "用户管理(&U)"
    QAction* UsersButton = nullptr; // its tool button

public slots:
    void EditPwdClick();
    void UsersClick();
    void ExitClick();
    void CustomItem7Click();
    void CustomItem8Click();
    void CustomItem16Click();
    void CustomItem21Click();
    void CustomItem22Click();
    void CustomItem5Click();
    void CustomItem15Click();
    void CustomItem9Click();
    void CustomItem10Click();
    void CustomItem12Click();
    void CustomItem18Click();
    void CustomItem13Click();
    void CustomItem32Click();
    void CustomItem17Click();
    void CustomItem19Click();
    void CustomItem33Click();
    void CustomItem34Click();
    void CustomItem4Click();
    void CustomItem37Click();
    void CustomItem29Click();
    void CustomItem20Click();
    void CustomItem27Click();
    void CustomItem26Click();
    void HelpTip();
    void AboutClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildCommands();
};

extern TLMainF* LMainF;
