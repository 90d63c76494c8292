// The graphics information of the view's rendering context.
#pragma once

#include "platform/scene/Renderer.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QTabWidget;

// Offered every fixed word and format before it is shown; it may replace the text.
using TTranslateEvent = std::function<void(void* Sender, std::string& Text)>;

class TMrvsInfoForm : public QDialog {
public:
    TMrvsInfoForm(QWidget* owner, const gls::TGLFacts& facts, const TTranslateEvent& translate);

    // The value shown beside a caption ("OpenGL vendor :" ...); empty when there is none.
    QString ValueOf(const std::string& caption) const;

    QTabWidget* Pages;
    QListWidget* Extensions;

private:
    std::string T(std::string text) const;
    void Row(QWidget* page, const std::string& caption, const QString& value);

    TTranslateEvent FTranslate;
    std::vector<std::pair<std::string, QLabel*>> FValues;
};

// Shows the information dialog modally for the facts of the view's scene buffer, then frees it.
void ShowInfoForm(QWidget* owner, const gls::TGLFacts& facts, const TTranslateEvent& translate);
