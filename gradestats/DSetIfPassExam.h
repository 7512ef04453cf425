// The pass and fail lists of the exam centre's rows: who passed every tested subject, who failed one.
#pragma once

#include "gradestats/PassFailLists.h"

// The pupils of the exam centre's rows who passed every tested subject, with all their scored subjects.
class TDSetIfPassExamF : public TPassFailListF {
    Q_OBJECT
public:
    explicit TDSetIfPassExamF(QWidget* owner = nullptr);
    ~TDSetIfPassExamF() override;

    // Builds the list from the score rows (the centre's dataset) of the examination; called once, after the
    // caption is set and before the window is shown.
    void BuildPassList(const DataSet& scores, int examId);
    void DefineDataSet(int examId);
    void DefineColumns();
};

// The pupils of the exam centre's rows who failed at least one tested subject, with the failed subjects and their
// scores.
class TDSetIfNoPassExamF : public TPassFailListF {
    Q_OBJECT
public:
    explicit TDSetIfNoPassExamF(QWidget* owner = nullptr);
    ~TDSetIfNoPassExamF() override;

    void BuildFailList(const DataSet& scores, int examId);
    void DefineDataSet();
    void DefineColumns();
};

extern TDSetIfPassExamF* DSetIfPassExamF;
extern TDSetIfNoPassExamF* DSetIfNoPassExamF;

// What the exam centre opens: the list of the rows it shows, over owner, captioned caption, shown modally and freed.
void ShowPassList(QWidget* owner, const QString& caption, const DataSet& scores, int examId);
void ShowFailList(QWidget* owner, const QString& caption, const DataSet& scores, int examId);
