// What every settings dialog of the grade statistics has, and the dialogs of the subject kinds.
#pragma once

#include "gradestats/GradeKinds.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QComboBox;
class QLayout;
class QLabel;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class QPushButton;

namespace Ui {
class TStatSettingsDialog;
}

// What every settings dialog of the grade statistics has: the examination, the units of the class tree (each
// standing for everything below it) and OK and Cancel. A kind adds its own controls to the kind panel and its
// check on OK. The builder reads the public fields once the dialog has closed.
class TStatSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TStatSettingsDialog(const QSqlDatabase& data, const QString& header, QWidget* owner = nullptr);
    ~TStatSettingsDialog() override;

    bool Confirmed = false;
    QStringList ExamIds, GradeTableNames; // parallel to the exam combo box
    QString ExamId, ExamName, GradeTableName;
    QStringList UnitCodes, UnitNames; // the unit list on OK, in list order

    // Adds the selected tree node to the unit list, or (all) replaces the list by every node of the tree.
    void AddUnitToList(bool all);

public slots:
    void ComboBox1Change();
    void Button1Click();

protected:
    // Fills the kind's subject controls for the chosen examination.
    virtual void examChanged() {}
    // Checks the kind's settings and sets its fields; false (after its message) keeps the dialog open.
    virtual bool acceptKind() = 0;
    // Whether OK may be pressed beyond having units and an examination.
    virtual bool kindReady() const { return true; }
    // Whether OK may be pressed as far as units go: the unit list holds one, unless the kind hides it (a kind that
    // chooses its units its own way says so here, and sets UnitCodes and UnitNames itself when it accepts).
    virtual bool unitsChosen() const;
    void UpdateButtons();
    QWidget* kindPanel() const;
    // Adds a row of the kind's controls to the kind panel, below what is there.
    void addKindRow(QLayout* row);
    QSqlDatabase data() const { return data_; }
    // Call at the end of the kind's constructor: the exams, and a first change of examination.
    void start();
    // For a kind without units: hides the unit tree and list, and OK no longer waits for a unit.
    void hideUnits();

    std::unique_ptr<Ui::TStatSettingsDialog> ui;

private:
    QSqlDatabase data_;
    bool needsUnits_ = true;
};

// A subject list under its label on a dialog's panel; with check boxes, the popup that ticks all, none or the
// other ones, and a double click that turns the current item's tick.
QTreeWidget* addSubjectList(QDialog* dialog, QWidget* panel, const QString& name, const QString& label,
                            const QStringList& headers, bool checks);
// The examination's scored subjects that are not computed, with their lines (满分, 优, 良, 中, 及格, 差 in the
// columns after the name); ticked or not (checks), or without check boxes.
void fillLineList(const QSqlDatabase& data, QTreeWidget* list, const QString& examId, std::optional<bool> checks);

// The band editor of the band kinds: a lower and an upper bound, added as a band "下限 ～ 上限" to the band list.
class BandEditor : public QWidget {
    Q_OBJECT
public:
    explicit BandEditor(QWidget* parent);
    QList<gradestats::ScoreBand> bands() const;
    int bandCount() const;
    void Button3Click(); // "添加(&A)"
signals:
    void bandsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QTreeWidget* ListView3 = nullptr;
};

// A band from the texts of its bounds, swapped when the upper one is below the lower one. False with *why when a
// bound is not a whole number.
bool ParseBand(const QString& lower, const QString& upper, gradestats::ScoreBand* band, QString* why);

// Subject score bands.
class TDSelSubjectF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSubjectF(const QSqlDatabase& data, QWidget* owner = nullptr);
    int CheckedSubjectCount = 0;
    QStringList Subjects;
    QList<gradestats::ScoreBand> Bands;

protected:
    void examChanged() override;
    bool acceptKind() override;
    bool kindReady() const override;

private:
    QTreeWidget* ListView2 = nullptr;
    BandEditor* Bands_ = nullptr;
};

// Subject indicators.
class TDSelSubjectTargetF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSubjectTargetF(const QSqlDatabase& data, QWidget* owner = nullptr);
    int CheckedSubjectCount = 0;
    QStringList Subjects;
    QList<QList<double>> Lines; // the five lines of each ticked subject

protected:
    void examChanged() override;
    bool acceptKind() override;

private:
    QTreeWidget* ListView2 = nullptr;
};

// Class score bands.
class TDSelProjectMarkF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelProjectMarkF(const QSqlDatabase& data, QWidget* owner = nullptr);
    QString ChosenSubject;
    QString SubjectId;
    QList<gradestats::ScoreBand> Bands;

protected:
    void examChanged() override;
    bool acceptKind() override;
    bool kindReady() const override;

private:
    QComboBox* ComboBox2 = nullptr;
    BandEditor* Bands_ = nullptr;
};

// Comprehensive analysis: the source list of subjects and the analysed ones.
class TDSelProjectAllPassF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelProjectAllPassF(const QSqlDatabase& data, QWidget* owner = nullptr);
    QStringList ListedSubjects;
    QStringList AnalysedSubjects;
    QList<QList<double>> AnalysedLines;
    QList<bool> AnalysedMarked;

protected:
    void examChanged() override;
    bool acceptKind() override;
    bool kindReady() const override;

private:
    void sourceTicked(QTreeWidgetItem* item);
    QTreeWidget* ListView2 = nullptr;
    QTreeWidget* ListView3 = nullptr;
};

// Student single-subject ranking.
class TDSelProjectF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelProjectF(const QSqlDatabase& data, QWidget* owner = nullptr);

    QString ChosenSubject;
    QString SubjectId;
    QStringList DisplaySubjects; // ticked, in list order
    bool RankSkipMode = true;

protected:
    void examChanged() override;
    bool acceptKind() override;

private:
    QComboBox* ComboBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QTreeWidget* ListView2 = nullptr;
};

// Class indicators with the standard score: one subject with its lines.
class TDSelProjectTargetF : public TStatSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelProjectTargetF(const QSqlDatabase& data, QWidget* owner = nullptr);

    QString SubjectName;
    QString SubjectId;
    double Lines[5] = {};

    void ListView2SelectItem();

protected:
    void examChanged() override;
    bool acceptKind() override;
    bool kindReady() const override;

private:
    QTreeWidget* ListView2 = nullptr;
    QLineEdit* Edit1 = nullptr;
};

extern TDSelProjectF* DSelProjectF;
extern TDSelProjectTargetF* DSelProjectTargetF;
