#pragma once

#include <QString>
#include <QUrl>

// The program's web site is the help site installed beside it, addressed as
// local files so that "Help" and the about box's link work offline.

// The site folder that belongs to a program in programFolder.
QString SiteFolderFor(const QString& programFolder);

// The site folder as a URL ending in "/", for the running program.
QUrl SiteAddress();
QUrl HomePageAddress();
// The page on locking PDF files, at "security/how-to-lock-pdf-files.html".
QUrl HelpPageAddress();
