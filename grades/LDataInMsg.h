// The import log "数据转入": one line per outcome while a transfer file is imported, with a progress bar.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

namespace grades {

namespace Ui {
class TLDataInMsgF;
}

struct TransferLog;

// The log of an import: one line with an icon per outcome, written while the import runs, with its progress bar.
// The lines can be saved as a text file. Closing the window frees it.
class TLDataInMsgF : public FormBase<TLDataInMsgF, QDialog, Ui::TLDataInMsgF> {
    Q_OBJECT
public:
    explicit TLDataInMsgF(QWidget* owner);
    ~TLDataInMsgF() override;

    // Appends a line with its image (0 information, 1 success, 2 failure, -1 none) and keeps the end of the list in
    // view; the window is repainted every few lines, so the log is seen while the work runs.
    void AddLogLine(const QString& text, int imageIndex);
    void showLastLine();
    void setProgressMaximum(int maximum);
    void setProgressPosition(int position);
    // The hooks an import writes through.
    TransferLog log();

    QStringList lineTexts() const;
    QList<int> lineImages() const;

    void Button1Click();

private:
    void keepPainting();

    QElapsedTimer painted_;
    QIcon icons_[3]; // the pictures of the three kinds of line, made once for all lines
};

extern TLDataInMsgF* LDataInMsgF;

// Runs an import that writes into log: an error stops it with a failure line in the log and the message box of a
// failed import, or onFailure (given the error's cause) in its place; no success is reported after it. True when
// the import ran to its end.
bool RunLoggedImport(QWidget* dialog, TLDataInMsgF* log, const std::function<void(const TransferLog&)>& work,
                     const std::function<void(const QString&)>& onFailure = {});

} // namespace grades
