#include "app/gui/help_site.h"

#include <QCoreApplication>
#include <QDir>

QString SiteFolderFor(const QString& programFolder)
{
    // The build places the site at the same place relative to the program as
    // the installation does, so a program run from the build tree finds it too.
    return QDir::cleanPath(programFolder + QStringLiteral("/") +
                           QStringLiteral(DAVOVA_SITE_RELATIVE_DIR));
}

QUrl SiteAddress()
{
    return QUrl::fromLocalFile(SiteFolderFor(QCoreApplication::applicationDirPath()) +
                               QStringLiteral("/"));
}

QUrl HomePageAddress()
{
    return SiteAddress().resolved(QUrl(QStringLiteral("index.html")));
}

QUrl HelpPageAddress()
{
    return SiteAddress().resolved(QUrl(QStringLiteral("security/how-to-lock-pdf-files.html")));
}
