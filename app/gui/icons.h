#pragma once

#include <QIcon>
#include <QImage>

// The program's images, drawn as vector shapes so they stay sharp at every
// size and need no image plugin.

// The application icon: a page with a padlock, size x size pixels.
QImage RenderAppImage(int size);
QIcon AppIcon();

// A small document glyph for the rows of the file list.
QIcon PdfFileIcon();
QIcon AddFileIcon();
QIcon RemoveFileIcon();
QIcon EmptyListIcon();
QIcon FolderIcon();
QIcon SettingsIcon();
// White padlock for the accent-coloured "Lock PDF" button, grey when disabled.
QIcon LockIcon();
