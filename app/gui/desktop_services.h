#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/lock_reporter.h"

class QWidget;

// Everything the program asks of the desktop that blocks on the user or leaves
// the program: message boxes, the file and folder pickers, and opening a web
// page. Each is one replaceable function, so that tests answer them instead
// of a person and nothing modal or external ever appears.
struct TDesktopServices
{
    std::function<TMessageResult(QWidget* parent, const QString& text, const QString& caption,
                                 TMessageIcon icon, TMessageButtons buttons)>
        ShowMessage;
    // The PDF files chosen in the open dialog, in the dialog's order; empty
    // when cancelled.
    std::function<QStringList(QWidget* parent)> ChoosePdfFiles;
    // The folder chosen in a folder picker; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>
        ChooseFolder;
    std::function<bool(const QUrl& url)> OpenUrl;
};

// The real dialogs and the desktop's default browser.
TDesktopServices RealDesktopServices();

// The services the program uses; tests replace members of it.
TDesktopServices& DesktopServices();

TMessageResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                              TMessageIcon icon, TMessageButtons buttons);
