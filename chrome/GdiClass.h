#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "chrome/SysColors.h"

// Icons linked into a module. A module is a name ("VelmoraDll.DLL"; empty for the
// application); its icons are found by resource name ("Open_ICO") through the loader
// registered for it, else among the Qt resources under ":/<module>/".
class IconRegistry {
public:
    // Answers the icon at width x height, a null image when there is none.
    using Loader = std::function<QImage(const QString& resourceName, int width, int height)>;

    static QImage load(const QString& module, const QString& resourceName, int width = 16, int height = 16);
    // Answers the loader that was registered before (tests put it back).
    static Loader registerModule(const QString& module, Loader loader);
    // A module of that name is there (registered, or resources of its own).
    static bool hasModule(const QString& module);
    // From the module when there is one of that name, else from the program's own icons.
    static QImage loadFromModuleOrProgram(const QString& module, const QString& resourceName, int width = 16,
                                          int height = 16);
    // The one icon lookup of the chrome classes, for an icon file name ("Folder.ico"): the
    // module the caller names (when there is one of that name), then the program's own icons
    // (its data folder's images and built-in drawings, "~name" for a drawing), then the file
    // the name gives. A null image when none has it.
    static QImage find(const QString& module, const QString& iconFile, int width = 16, int height = 16);
    // The module's step of `find` alone: the icon of the module of that name (its resource,
    // then its packaged icons under ":/<module>/icons"); a null image when there is no such
    // module or it has no such icon. For classes that take a named module's icons only.
    static QImage findInModule(const QString& module, const QString& iconFile, int width = 16, int height = 16);
    // The resource names of the program's own images ("SAVE_ICO", "LOGO_BMP"), sorted.
    static QStringList programImages();
    // The application's own module name: icons of an empty module name come from it.
    static QString applicationModule() { return QStringLiteral("VelmoraDll.DLL"); }
};

// Stateless drawing helpers of the menus and toolbars. An icon is an ARGB image whose alpha
// is its mask; a null image stands for "no icon".
class CFCGDICLASS {
public:
    // "Open.ico" -> "Open_ICO": how an icon file linked into a module is named there.
    static QString resourceName(const QString& iconFile);
    QImage LOADICONFROMDLL(const QString& iconFile, const QString& module = {}, int width = 16, int height = 16) const;
    // The greyed form of an icon: every opaque pixel becomes its lightened grey, every
    // transparent one transparent black.
    static QImage CREATEDISABLEDICON(const QImage& icon);
    // The icon over a filled square (the button face when no colour is given).
    static QImage CONVERTICOTOBMP(const QImage& icon, QColor fill = {}, int width = 16, int height = 16);
    // Each channel c becomes c + (255 - c) * amount / 255, rounded.
    static pxp::COLORREF LIGHTENCOLOR(long amount, pxp::COLORREF colour);
    static int GETRVALUE(pxp::COLORREF c) { return pxp::redOf(c); }
    static int GETGVALUE(pxp::COLORREF c) { return pxp::greenOf(c); }
    static int GETBVALUE(pxp::COLORREF c) { return pxp::blueOf(c); }
    static pxp::COLORREF RGB(int r, int g, int b) { return pxp::rgb(r, g, b); }
    // Sixteen bytes: x and y 0, 16-bit red, green and blue (channel << 8), alpha 0.
    static QByteArray CREATEVERTEX(pxp::COLORREF colour);

    static QColor toQColor(pxp::COLORREF c) { return QColor(pxp::redOf(c), pxp::greenOf(c), pxp::blueOf(c)); }
};
