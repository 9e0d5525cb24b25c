#include <gtest/gtest.h>
#include "controls/SkinFramework.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

struct Look {
    QColor darkest; // the text
    QColor middle;  // the face, at the button's centre line left of the text
};

Look lookOf(QPushButton* button)
{
    const QImage image = button->grab().toImage();
    Look look{Qt::white, image.pixelColor(4, image.height() / 2)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (const QColor c = image.pixelColor(x, y); c.lightness() < look.darkest.lightness())
                look.darkest = c;
    return look;
}

} // namespace

// The built-in skin gives buttons a face and a text colour of their own, so a disabled button
// needs its own rule, or it looks exactly like one that can be pressed.
TEST(SkinLooks, ADisabledButtonLooksDisabled)
{
    controls::SkinFramework skin;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion"))); // outlives the window
    QWidget window; // the sheet on one window: the application's stays as it was
    window.setStyle(fusion.get());
    window.setStyleSheet(skin.styleSheet());
    auto* layout = new QHBoxLayout(&window);
    auto* enabled = new QPushButton(QStringLiteral("Boja..."), &window);
    auto* disabled = new QPushButton(QStringLiteral("Boja..."), &window);
    disabled->setEnabled(false);
    layout->addWidget(enabled);
    layout->addWidget(disabled);
    window.resize(300, 60);
    window.ensurePolished();
    layout->activate();

    const Look on = lookOf(enabled), off = lookOf(disabled);
    EXPECT_GT(off.darkest.lightness(), on.darkest.lightness() + 40)
        << "text " << on.darkest.name().toStdString() << " / " << off.darkest.name().toStdString();
    EXPECT_NE(off.middle, on.middle) << "the face of a disabled button differs";
    disabled->setEnabled(true);
    EXPECT_EQ(lookOf(disabled).darkest, on.darkest) << "enabled again, it looks as the other";
}
