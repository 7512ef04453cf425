/*
 * Shows the about box: the built-in splash picture, the program's name and two link labels for the
 * maker's web page and mail address. The event filter on the two labels turns a left-button
 * release into a call to Label8Click or Label10Click, which open the link.
 */
#include "common/startup/LAbout.h"

#include "common/startup/ProgramPictures.h"
#include "ui_LAbout.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TLAboutF* LAboutF = nullptr;

TLAboutF::TLAboutF(QWidget* parent, const QString& programName)
    : FormBase(this, &LAboutF, parent,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // Fixes the dialog at the size its form gives it, so it cannot be resized.
    setFixedSize(size());
    ui->Image1->setPixmap(BuiltinSplashPicture(programName));
    ui->Label4->setText(programName);
    ui->Label8->setText(homePage().toString());
    // Shows only the address part of the mailto link, without the scheme.
    ui->Label10->setText(mailLink().path());
    ui->Label8->installEventFilter(this);
    ui->Label10->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TLAboutF::~TLAboutF() = default;

QUrl TLAboutF::homePage() {
    return QUrl(QStringLiteral("https://www.example.org/"));
}

QUrl TLAboutF::mailLink() {
    return QUrl(QStringLiteral("mailto:support@example.org"));
}

void TLAboutF::Label8Click() {
    QDesktopServices::openUrl(homePage());
}

void TLAboutF::Label10Click() {
    QDesktopServices::openUrl(mailLink());
}

// The two link labels react to a click like buttons.
bool TLAboutF::eventFilter(QObject* watched, QEvent* event) {
    // Acts on release, not press, and only for the left button.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Label8)
            Label8Click();
        else if (watched == ui->Label10)
            Label10Click();
    }
    // Every event still goes on to the base filter, so the labels keep their normal handling.
    return QDialog::eventFilter(watched, event);
}
