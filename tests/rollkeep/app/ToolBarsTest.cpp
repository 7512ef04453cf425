/*
 * Opens each window in the list, one at a time under the roll fixture, squeezes it to a 1280 by
 * 800 screen's usable area and checks that it stays within that area and that each visible tool
 * button with text lies wholly inside it, wide enough for its text.
 */
#include "cards/DKpgl.h"
#include "cards/DKpglQy.h"
#include "cards/DStu_Health.h"
#include "common/codes/LCodes.h"
#include "common/users/LUsers.h"
#include "movements/DHortPunish.h"
#include "movements/DSduMlg.h"
#include "movements/DSurprize.h"
#include "roll/DStuMangQy.h"
#include "roll/DToSchl.h"
#include "roll/LOverStuD.h"
#include "roll/LStuMang.h"
#include "roll/LToShl.h"
#include "roll/LUnitSet.h"
#include "tests/roll/RollTest.h"

#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace rolltest;

// On a screen 1280 pixels wide, less a window manager's frame, every window with a row of tool buttons is no wider
// than the screen and shows each of its buttons whole.
TEST_F(RollFixture, EveryToolBarFitsAScreen1280PixelsWide) {
    // Width is 1280 less an 8-pixel frame on each side, giving 1264; height is 800 less 40, giving
    // 760.
    const QSize area(1280 - 2 * 8, 800 - 40);
    using Open = std::function<std::unique_ptr<QWidget>()>;
    // Each entry builds its window only when called, so one window exists at a time and its
    // unique_ptr destroys it at the end of its pass.
    const Open windows[] = {
        [] { return std::make_unique<TLStuMangF>(); },    [] { return std::make_unique<TDKpglF>(); },
        [] { return std::make_unique<TDStu_HealthF>(); }, [] { return std::make_unique<TDKpglQyF>(); },
        [] { return std::make_unique<TDStuMangQyF>(); },  [] { return std::make_unique<TLOverStuDF>(); },
        [] { return std::make_unique<TDToSchlF>(); },     [] { return std::make_unique<TLToShlF>(); },
        [] { return std::make_unique<TDSurprizeF>(); },   [] { return std::make_unique<TDHortPunishF>(); },
        [] { return std::make_unique<TDSduMlgF>(); },     [] { return std::make_unique<TLUnitSetF>(); },
        [] { return std::make_unique<TLCodesF>(); },      [] { return std::make_unique<TLUsersF>(); },
    };
    for (const Open& open : windows) {
        const std::unique_ptr<QWidget> window = open();
        SCOPED_TRACE(window->metaObject()->className());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The resize comes after exposure; Qt keeps a window at its minimum size, so a minimum
        // wider than 1264 fails the width check below.
        window->resize(area);
        EXPECT_LE(window->width(), area.width());
        int buttons = 0;
        for (const QToolButton* button : window->findChildren<QToolButton*>()) {
            // Buttons hidden within the window or without text are neither checked nor counted.
            if (!button->isVisibleTo(window.get()) || button->text().isEmpty())
                continue;
            ++buttons;
            // The top-left corner mapped into window coordinates, plus the button's size, gives
            // its rectangle in the window.
            const QRect placed(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(window->rect().contains(placed)) << button->text().toStdString();
            // Icon-only buttons show no text, so only the others must be at least as wide as their
            // text in their own font.
            if (button->toolButtonStyle() != Qt::ToolButtonIconOnly) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                    << button->text().toStdString();
            }
        }
        // A window with no counted button fails, so the checks cannot pass by finding nothing.
        EXPECT_GT(buttons, 0);
        window->close();
    }
}
