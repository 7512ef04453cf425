// The settings dialogs of the statistics that compare schools: evaluations and integral tables.
#pragma once

#include "gradestats/IntegralTables.h"
#include "gradestats/SettingEdits.h"
#include "gradestats/StatSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SchoolPicker;
class TTotalsFrame;

// The settings dialogs of the statistics that compare schools: the examination, the schools picked from two
// lists (with counts of pupils for the integral tables and the joint-enrolment comparison) and the kind's settings.
class TSchoolSettingsDialog : public TStatSettingsDialog {
    Q_OBJECT
public:
    QStringList SchoolCounts; // the count of each chosen school, in the chosen order

    SchoolPicker* picker() const { return picker_; }

protected:
    TSchoolSettingsDialog(const QSqlDatabase& data, const QString& header, bool withCounts, QWidget* owner);
    bool unitsChosen() const override;
    bool acceptKind() override;
    // The kind's own fields; false keeps the dialog open.
    virtual bool acceptSchoolKind() { return true; }
    // A group of settings edits on the side panel, one labelled edit a row.
    QGroupBox* addGroup(QWidget* parent, const QString& title);
    QLineEdit* addSetting(QGroupBox* group, const QString& label, const QString& name, const char* section,
                          const char* key, SettingEdits::Rule rule);
    // The three score lines of a section (the excellent, pass and low lines, Edit1 to Edit3, each at most the one
    // above it) under their labels.
    QGroupBox* addLineGroup(QWidget* parent, const char* section, const QStringList& labels);
    // A group of weights of a section; with lastChecksSum, leaving the last one checks that all of them sum to at
    // most 100 and on a refusal sends the focus to the first one.
    struct WeightEdit {
        const char* label;
        const char* name;
        const char* key;
    };
    QList<QLineEdit*> addWeightGroup(QWidget* parent, const char* title, const char* section,
                                     const QList<WeightEdit>& weights, bool lastChecksSum = false);
    // Loads the settings edits' values; call once they are all added.
    void loadSettings();

    SchoolPicker* picker_ = nullptr;
    QWidget* side_ = nullptr; // the kind's panel beside the school lists
    SettingEdits* edits_ = nullptr;
    bool hasSettings_ = false;
};

// The junior school evaluation.
class TDSelSchoolTargetTotalF : public TSchoolSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSchoolTargetTotalF(const QSqlDatabase& data, QWidget* owner = nullptr);
    ~TDSelSchoolTargetTotalF() override;
};

// The senior school evaluation.
class TDSelSchoolMassTotalF : public TSchoolSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSchoolMassTotalF(const QSqlDatabase& data, QWidget* owner = nullptr);
    ~TDSelSchoolMassTotalF() override;
};

// The primary graduation integral table: the lines, the weights and the two subject lists.
class TDSelSchoolIntegralTotalF : public TSchoolSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSchoolIntegralTotalF(const QSqlDatabase& data, QWidget* owner = nullptr);
    ~TDSelSchoolIntegralTotalF() override;
    QList<gradestats::IntegralSubject> Subjects; // the lower list, in order

    void ListView3Change(QTreeWidgetItem* item);

protected:
    void examChanged() override;
    bool kindReady() const override;
    bool acceptSchoolKind() override;

private:
    QTreeWidget* ListView3 = nullptr;
    QTreeWidget* ListView4 = nullptr;
};

// The per-subject integral table.
class TDSelSchoolSubjectIntegralTotal2F : public TSchoolSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSchoolSubjectIntegralTotal2F(const QSqlDatabase& data, QWidget* owner = nullptr);
    ~TDSelSchoolSubjectIntegralTotal2F() override;
    QList<gradestats::IntegralSubject> Subjects; // the ticked ones, in order

protected:
    void examChanged() override;
    bool kindReady() const override;
    bool acceptSchoolKind() override;

private:
    QTreeWidget* ListView3 = nullptr;
};

// The joint-enrolment comparison: the total-score column and the score lines.
class TDSelSchoolUniteRecruitTotal2F : public TSchoolSettingsDialog {
    Q_OBJECT
public:
    explicit TDSelSchoolUniteRecruitTotal2F(const QSqlDatabase& data, QWidget* owner = nullptr);
    ~TDSelSchoolUniteRecruitTotal2F() override;
    QString TotalScoreColumn;
    QList<gradestats::JointLine> Lines;

    void Button3Click();   // "添加(&A)"
    void MenuItem4Click(); // delete the selected lines
    void MenuItem5Click(); // clear the lines

protected:
    void examChanged() override;
    bool kindReady() const override;
    bool acceptSchoolKind() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addLine(const QString& caption, const QString& value);
    void linesChanged();
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QTreeWidget* ListView3 = nullptr;
};

// Whether a list shows check boxes and one of its items is ticked.
bool HasCheckedSubject(const QTreeWidget* list);

extern TDSelSchoolTargetTotalF* DSelSchoolTargetTotalF;
extern TDSelSchoolMassTotalF* DSelSchoolMassTotalF;
extern TDSelSchoolIntegralTotalF* DSelSchoolIntegralTotalF;
extern TDSelSchoolSubjectIntegralTotal2F* DSelSchoolSubjectIntegralTotal2F;
extern TDSelSchoolUniteRecruitTotal2F* DSelSchoolUniteRecruitTotal2F;

// The statistics of the centre that compare schools: each runs its settings dialog and, when it is confirmed,
// builds the result tab.
void BuildJuniorSchoolEvaluation(TTotalsFrame& centre, const QString& studentStateList);
void BuildSeniorSchoolEvaluation(TTotalsFrame& centre, const QString& studentStateList);
void BuildPrimaryIntegralTable(TTotalsFrame& centre, const QString& studentStateList);
void BuildSubjectIntegralTable(TTotalsFrame& centre, const QString& studentStateList);
void BuildJointTestComparison(TTotalsFrame& centre, const QString& studentStateList);
