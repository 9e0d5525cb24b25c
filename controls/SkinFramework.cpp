/*
 * Holds one style sheet for the whole program, read from a built-in resource at construction and
 * replaceable from a file by loadSkin. applyWindow sets the Fusion style and the sheet on the
 * QApplication. createSkin runs the start-up order: create, retry after registerServer, report
 * through noSkin when both fail, and load and apply the data folder's sheet when the component is
 * a SkinFramework.
 */
#include "controls/SkinFramework.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QWidget>

#include "runtime/FileReplace.h"
#include "runtime/Paths.h"

namespace controls {
namespace {
// An unopened file reads as an empty string.
QString readText(QFile& f, bool opened)
{
    return opened ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

SkinFramework::SkinFramework(QObject* parent) : QObject(parent)
{
    QFile builtIn(QStringLiteral(":/velmora/skin/KX.qss"));
    m_sheet = readText(builtIn, builtIn.open(QIODevice::ReadOnly));
}

// An empty result (missing, unreadable or empty file) keeps the previous sheet and file name. The
// second parameter is unused.
bool SkinFramework::loadSkin(const QString& file, const QString&)
{
    QFile own(file);
    const QString sheet = readText(own, vrt::openRegularFile(own));
    if (sheet.isEmpty())
        return false;
    m_sheet = sheet;
    m_file = file;
    return true;
}

void SkinFramework::applyWindow(QWidget* window)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // The sheet is set only when the running instance is a QApplication; the window is then just
    // repainted.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(m_sheet);
    if (window)
        window->update();
}

QObject* createSkin(const std::function<QObject*()>& create, const std::function<void()>& registerServer,
                    const QString& dataFolder, QWidget* window, const std::function<void(const QString&)>& noSkin)
{
    QObject* skin = create();
    if (!skin) {
        registerServer();
        skin = create();
    }
    if (!skin) {
        noSkin(QStringLiteral("x_Skin Please login as admin !"));
        return nullptr;
    }
    // A component of any other type is returned as made, with no sheet loaded.
    if (auto* framework = qobject_cast<SkinFramework*>(skin)) {
        framework->loadSkin(vrt::joinPath(dataFolder, QStringLiteral("Images/KX.qss")));
        framework->applyWindow(window);
    }
    return skin;
}

} // namespace controls
