#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace controls {

// Gives the program one look: the Fusion style with a style sheet read from a skin file.
class SkinFramework : public QObject {
    Q_OBJECT
public:
    explicit SkinFramework(QObject* parent = nullptr);
    // A missing or unreadable file leaves the built-in skin in use; false says so.
    bool loadSkin(const QString& file, const QString& iniName = {});
    // Skins the whole program; the window is the one whose look matters first.
    void applyWindow(QWidget* window);
    QString styleSheet() const { return m_sheet; }
    QString skinFile() const { return m_file; }

private:
    QString m_sheet;
    QString m_file;
};

// A program's skin as its start makes it: the component from `create`, or, when there is none,
// from `create` again after `registerServer`; the data folder's "Images/KX.qss" loaded and
// applied to `window` (none: the whole program). Without a component `noSkin` is told
// "x_Skin Please login as admin !" and the program goes on unskinned. Returns the component
// (owned as `create` made it), or nullptr.
QObject* createSkin(const std::function<QObject*()>& create, const std::function<void()>& registerServer,
                    const QString& dataFolder, QWidget* window, const std::function<void(const QString&)>& noSkin);

} // namespace controls
