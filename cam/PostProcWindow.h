// The post-processor's progress window: "Post Processor", a tool window centred on its owner with a
// label "Posting:" and the line count in bold. It attaches itself to a post-processor as its view.
#pragma once

#include "cam/PostProcForm.h"

#include <QWidget>

class QLabel;

class TPostProcWindow : public QWidget, public IPostProcView {
public:
    TPostProcWindow(TPostProc& Post, QWidget* Owner = nullptr);
    ~TPostProcWindow() override;

    void ShowView() override;
    void HideView() override;
    void SetStatus(const std::string& text) override;
    QLabel* StatusLabel() const { return FStatusLabel; }

private:
    TPostProc& FPost;
    QWidget* FOwner;
    QLabel* FStatusLabel;
};
