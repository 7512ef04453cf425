// The tool bar of a centre window (exam centre, sign-up centre): command buttons and the Enter-key buttons.
#pragma once

#include "common/core/CommandTable.h"

#include <QAction>
#include <QActionGroup>
#include <QStyle>
#include <QToolBar>
#include <functional>
#include <type_traits>

// The toolbar of a centre window (the exam centre, the sign-up centre): its command buttons and the two grouped
// buttons that choose where the Enter key moves.
namespace grades {

// Adds the button of a command: image, objectName and hint; a command without a handler stays disabled.
template <class Window>
QAction* addCentreCommand(Window* window, QToolBar* bar, const char* name, const char* hint,
                          const std::type_identity_t<CommandHandler<Window>>& handler, QStyle::StandardPixmap image) {
    QAction* a = bar->addAction(window->style()->standardIcon(image), QString());
    a->setObjectName(name);
    a->setToolTip(QString::fromUtf8(hint));
    a->setStatusTip(QString::fromUtf8(hint));
    connectCommand(a, window, handler);
    return a;
}

// Adds "回车右移" (mode 0, down at the start) and "回车下移" (mode 1) as one group, named right and down; setMode
// gets the mode of the button pressed.
inline void addEnterModeButtons(QWidget* window, QToolBar* bar, const char* right, const char* down,
                                const std::function<void(int)>& setMode) {
    auto* group = new QActionGroup(window);
    for (const auto& [name, hint, mode] : {std::tuple{right, "回车右移", 0}, {down, "回车下移", 1}}) {
        QAction* a = bar->addAction(
            window->style()->standardIcon(mode == 0 ? QStyle::SP_ArrowRight : QStyle::SP_ArrowDown), QString());
        a->setObjectName(name);
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(true);
        a->setChecked(mode == 0);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, window, [setMode, mode = mode] { setMode(mode); });
    }
}

} // namespace grades
