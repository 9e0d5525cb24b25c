#include "shell/StartupProbe.h"

#include "runtime/Browse.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QRawFont>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace shell {

namespace {

class Probe : public QObject {
public:
    Probe()
    {
        m_clock.start();
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_paintMs < 0 && event->type() == QEvent::Paint && watched->isWidgetType()) {
            // The organiser window (or a widget on it) painted: the user sees the program.
            for (const QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
                if (w->inherits("organiser::OrganiserWindow")) {
                    m_paintMs = m_clock.elapsed();
                    m_window = const_cast<QWidget*>(w);
                    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                            &Probe::idle, Qt::UniqueConnection);
                    break;
                }
        }
        return false;
    }

private:
    void idle()
    {
        if (vrt::Browse::pendingReads() > 0)
            return;
        std::printf("velmora-startup: painted %lld ms, idle %lld ms, list reads %llu, letters %s\n", m_paintMs,
                    (long long)m_clock.elapsed(), (unsigned long long)vrt::Browse::totalReads(),
                    lettersDrawn() ? "drawn" : "missing");
        std::fflush(stdout);
        // Nothing is saved: the folder stays as it was for the next start.
        _exit(0);
    }

    // Without the fonts (fontconfig short of memory, say) every letter is painted as a box:
    // the window's font then has no glyph for them.
    bool lettersDrawn() const
    {
        const QRawFont font = QRawFont::fromFont(m_window ? m_window->font() : QApplication::font());
        if (!font.isValid())
            return false;
        const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("Velmora ČčĆćĐđŠšŽž"));
        return !glyphs.isEmpty() && std::none_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g == 0; });
    }

    QElapsedTimer m_clock;
    qint64 m_paintMs = -1;
    QPointer<QWidget> m_window;
};

} // namespace

void installStartupProbe()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_STARTUP_PROBE"))
        return;
    new Probe; // lives until the program ends
}

} // namespace shell
