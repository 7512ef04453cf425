// The result log "处理结果" of a batch command: one line per outcome, which can be saved as a text file.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>

class QTreeWidget;

namespace Ui {
class TDProcessInfoF;
}

// Kinds of result lines: the image index of a line.
enum ProcessInfoImage {
    kInfoSpacer = -1,   // blank spacer line, no icon
    kInfoMessage = 0,   // start and end lines of a run
    kInfoSucceeded = 1, // the item was processed
    kInfoRefused = 2,   // the item was refused or failed
};

// The result log of a batch command: one line with an icon per outcome, shown once at the end of the run. The
// lines can be saved as a text file where the caller shows the save button.
class TDProcessInfoF : public FormBase<TDProcessInfoF, QDialog, Ui::TDProcessInfoF> {
    Q_OBJECT
public:
    explicit TDProcessInfoF(QWidget* owner);
    ~TDProcessInfoF() override;

    void addLine(const QString& text, int imageIndex);
    // The lines' texts and image indexes, in list order.
    QStringList lineTexts() const;
    QList<int> lineImages() const;
    static QIcon imageIcon(int imageIndex);

public slots:
    void Button1Click();
    void Button4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QIcon icons_[3]; // the pictures of the three kinds of line, made once for all lines
};

// The log window while it exists: created, filled, shown and freed by one command.
extern TDProcessInfoF* DProcessInfoF;

// Appends a line to the log window named by DProcessInfoF.
void AddProcessInfo(const QString& text, int imageIndex);

// The lines of a result list (a one-column tree whose items carry their image index): appending one with the icon
// of its kind (null for none), reading the texts and the images back in list order, and saving the texts through
// the save dialog (the Temp folder, "Default", a ".txt" file). saveProcessLines is true once the file is written.
void appendProcessLine(QTreeWidget* list, const QString& text, int imageIndex, const QIcon& icon);
QStringList processLineTexts(const QTreeWidget* list);
QList<int> processLineImages(const QTreeWidget* list);
bool saveProcessLines(QWidget* window, const QStringList& lines);

// Writes the lines as a text file, one CR LF-ended line each, replacing a file of that name; its folder is made
// again when missing. False with *cause when the file may not be written (data_files::writeRefusal, whose text *cause
// then is) or cannot be (the system's words, for the error log; an existing file then stays as it was).
bool writeProcessLogFile(const QString& path, const QStringList& lines, QString* cause);
