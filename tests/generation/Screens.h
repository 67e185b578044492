#pragma once

#include <QDir>
#include <QWidget>

// Saves a picture of a window into the folder that SIOPS_SCREENS names, when it names one, so
// that a run under a real display leaves screenshots of the windows as the tests saw them.
inline void saveScreen(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("SIOPS_SCREENS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        window.grab().save(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")));
}
