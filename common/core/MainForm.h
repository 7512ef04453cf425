// What both main windows share: command table in menus and tool bar, status hints, tiled background picture.
#pragma once

#include "common/core/StatusHints.h"

#include "common/core/CommandTable.h"

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QStyle>
#include <QToolBar>
#include <utility>

class QLabel;
class QStatusBar;

// What the two programs' main windows share: the command table in menus and tool bar, the hint of the command
// under the mouse in the status bar, and the background picture tiled over the window.
namespace main_commands {

enum class Row { Menu, Item, Separator };

// The menus: a Menu row opens a menu, the Item and Separator rows below it fill it. An item without handler is
// disabled. SP_CustomBase stands for no image. Handlers are connected guarded.
template <class Window> struct MenuRow {
    Row kind;
    const char* name;
    const char* caption = nullptr;
    const char* hint = nullptr;
    CommandHandler<Window> handler = nullptr;
    bool hidden = false;
    QStyle::StandardPixmap image = QStyle::SP_CustomBase;
};

// The tool bar, in its order; a row without caption is a separator. A button's caption is also its hint.
template <class Window> struct ToolRow {
    const char* name;
    const char* caption = nullptr;
    CommandHandler<Window> handler = nullptr;
    QStyle::StandardPixmap image = QStyle::SP_CustomBase;
    bool hidden = false;
};

QIcon imageOf(const QWidget* window, QStyle::StandardPixmap image);

// Fills the menu bar and the tool bar from the rows; every entry's objectName is its row's name.
template <class Window, size_t Menus, size_t Tools>
void build(Window* window, QMenuBar* bar, QToolBar* tools, const MenuRow<Window> (&menus)[Menus],
           const ToolRow<Window> (&toolRows)[Tools]) {
    QMenu* menu = nullptr;
    for (const MenuRow<Window>& row : menus) {
        if (row.kind == Row::Menu) {
            menu = bar->addMenu(QString::fromUtf8(row.caption));
            menu->setObjectName(row.name);
            continue;
        }
        QAction* action = row.kind == Row::Separator
                              ? menu->addSeparator()
                              : menu->addAction(imageOf(window, row.image), QString::fromUtf8(row.caption));
        action->setObjectName(row.name);
        action->setVisible(!row.hidden);
        if (row.hint)
            action->setStatusTip(QString::fromUtf8(row.hint));
        if (row.kind == Row::Item)
            connectCommand(action, window, row.handler);
    }
    for (const ToolRow<Window>& row : toolRows) {
        QAction* action = nullptr;
        if (!row.caption) {
            action = tools->addSeparator();
        } else {
            action = tools->addAction(imageOf(window, row.image), QString::fromUtf8(row.caption));
            action->setStatusTip(action->text());
            action->setToolTip(action->text());
            connectCommand(action, window, row.handler);
        }
        action->setObjectName(row.name);
        action->setVisible(!row.hidden);
    }
}

// Makes the main window the active window again once a window shown over it has closed: not every window manager
// hands the keyboard back to the window below.
void activateAfterModal(QWidget* mainWindow);

// A module's window: created over the main window (with the further arguments given), shown modally, freed when it
// closes; the main window is then active again.
template <class Window, class... Args> void showModal(QWidget* owner, Args&&... args) {
    {
        Window window(owner, std::forward<Args>(args)...);
        window.exec();
    }
    activateAfterModal(owner);
}

// Where a picture is drawn to tile a box: rows from the top, each from its left start until the next picture
// would start beyond the box's width, rows until one would start below its height. The first row starts at
// firstRowLeft, every later one at 0. Empty for an empty picture.
QList<QPoint> tilePositions(const QSize& picture, const QSize& box, int firstRowLeft);

} // namespace main_commands

// The frame of a main window: status panel 0 shows the hint of the command under the mouse, and the background
// picture is tiled over the paint box. A main window extends it through FormBase and sets it up with the widgets of
// its layout:
//
//     class TLMainF : public FormBase<TLMainF, MainWindowFrame, Ui::TLMainF> { ... };
//     TLMainF::TLMainF(QWidget* parent) : FormBase(this, &LMainF, parent) {
//         setUpFrame(ui->PaintBox1, ui->StatusBar1, 0, "就绪。", 50);
class MainWindowFrame : public QMainWindow {
public:
    explicit MainWindowFrame(QWidget* parent = nullptr) : QMainWindow(parent) {}

    QLabel* StatusPanel0 = nullptr;

    QPixmap backgroundPicture() const { return background_; }
    void setBackgroundPicture(const QPixmap& picture);
    // Copies a hint into status panel 0.
    void ShowAppHint(const QString& hint);

protected:
    // The picture's first row starts at firstTileLeft, the panel shows panelText and is at least panelWidth wide.
    void setUpFrame(QWidget* paintBox, QStatusBar* statusBar, int firstTileLeft, const QString& panelText,
                    int panelWidth);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* paintBox_ = nullptr;
    int firstTileLeft_ = 0;
    QPixmap background_;
    StatusTipForwarder statusTips_{this, [this](const QString& hint) { ShowAppHint(hint); }};
};
