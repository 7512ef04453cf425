#pragma once

#include "common/core/FormBase.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>

class QAction;
class QLabel;

namespace markkeep {

namespace Ui {
class TLMainF;
}

// Where the background picture is drawn to tile a paint box: rows from the top left, each row until the next
// picture would start beyond the box's width, rows until one would start below its height. Empty for an empty
// picture.
QList<QPoint> BackgroundTilePositions(const QSize& picture, const QSize& box);

// Markkeep's main window: the command table in menus and tool bar, the tiled background, the hint of the command
// under the mouse in the status bar, and the clearing of all grade data and the compaction of the data database.
class TLMainF : public FormBase<TLMainF, QMainWindow, Ui::TLMainF> {
    Q_OBJECT
public:
    explicit TLMainF(QWidget* parent = nullptr);
    ~TLMainF() override;

    QPixmap BackgroundBitmap() const { return backgroundBitmap_; }
    void setBackgroundBitmap(const QPixmap& picture);

    // The user-manager command, menu item and tool button alike, is enabled for administrators only.
    void applyUserRights(bool superUser);

    using FormBase::ui;
    QAction* U1 = nullptr;          // menu item "用户管理(&U)"
    QAction* ToolButton1 = nullptr; // its tool button
    QLabel* StatusPanel0 = nullptr;

public slots:
    void EditPwdClick();
    void UsersClick();
    void ExitClick();
    void CustomItem11Click();
    void CustomItem16Click();
    void CustomItem23Click();
    void CustomItem6Click();
    void CustomItem7Click();
    void CustomItem24Click();
    void CustomItem14Click();
    void HelpTip();
    void AboutClick();
    void ShowAppHint(const QString& hint);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildCommands();
    void PaintBox1Paint();

    QPixmap backgroundBitmap_;
};

extern TLMainF* LMainF;

} // namespace markkeep
